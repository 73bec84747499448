import { create } from 'zustand';
import { listen } from '../bridge';
import { initializeOnboardingState } from '../bridge/onboarding';
import type { OnboardingState } from '../bridge/types';

export type { OnboardingState } from '../bridge/types';

export const initialOnboarding: OnboardingState = {
  isInitialized: false,
  isFirstRun: true,
  onboardingDismissed: false,
  onboardingStartedAt: null,
  currentStep: 0,
  checkpoints: { manuscriptImported: false, analysisRun: false },
  isActivated: false,
  activatedAt: null,
  celebrationDismissed: false,
  showsWelcome: false,
};

/** The core's onboarding state (kept in the data folder's settings), as the page mirrors it. */
export const useOnboardingStore = create<OnboardingState>()(() => ({ ...initialOnboarding }));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const time = (value: unknown): number | null => (typeof value === 'number' ? value : null);

export function readOnboardingPayload(payload: unknown): OnboardingState | null {
  if (!isObject(payload) || typeof payload.isFirstRun !== 'boolean') return null;
  const checkpoints = isObject(payload.checkpoints) ? payload.checkpoints : {};
  return {
    isInitialized: payload.isInitialized === true,
    isFirstRun: payload.isFirstRun,
    onboardingDismissed: payload.onboardingDismissed === true,
    onboardingStartedAt: time(payload.onboardingStartedAt),
    currentStep: typeof payload.currentStep === 'number' ? payload.currentStep : 0,
    checkpoints: {
      manuscriptImported: checkpoints.manuscriptImported === true,
      analysisRun: checkpoints.analysisRun === true,
    },
    isActivated: payload.isActivated === true,
    activatedAt: time(payload.activatedAt),
    celebrationDismissed: payload.celebrationDismissed === true,
    showsWelcome: payload.showsWelcome === true,
  };
}

function receive(payload: unknown): void {
  const next = readOnboardingPayload(payload);
  if (next) useOnboardingStore.setState(next);
}

export function installOnboardingMirror(): () => void {
  return listen('onboardingStore.changed', receive);
}

/** Reads the stored state once at start; until then the welcome never shows. */
export async function initializeOnboarding(): Promise<void> {
  receive(await initializeOnboardingState());
}

export {
  advanceStep,
  dismissCelebration,
  dismissOnboarding,
  loadSampleProjectInto,
  startOnboarding,
} from '../bridge/onboarding';
