import { pickContainerDirectory } from '../pickers';
import { loadSampleProjectInto } from './onboardingStore';

/**
 * "Import Sample Project": asks for the container with the "Select Project Location" picker;
 * false when the author cancelled. A failure is thrown with the core's sentence.
 */
export async function loadSampleProject(
  pick: () => Promise<string | null> = pickContainerDirectory,
): Promise<boolean> {
  const container = await pick();
  if (!container) return false;
  return loadSampleProjectInto(container);
}
