import { invoke } from './index';

export type { OnboardingState } from './types';

/** Reads the stored state (once) and answers it. */
export const initializeOnboardingState = () => invoke('onboardingStore.initialize', {});
export const startOnboarding = () => invoke('onboardingStore.startOnboarding', {});
export const advanceStep = () => invoke('onboardingStore.advanceStep', {});
export const dismissOnboarding = () => invoke('onboardingStore.dismissOnboarding', {});
export const dismissCelebration = () => invoke('onboardingStore.dismissCelebration', {});
/** The sample novel as a new project in `container`; the core answers true when it opened. */
export const loadSampleProjectInto = (container: string) =>
  invoke('onboardingStore.loadSampleProject', { container });
