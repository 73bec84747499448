import { invoke } from './index';
import type { PreferenceKey } from './types';

/** A stored preference, unchecked: each reader keeps only a value it understands. */
export const getSetting = (key: PreferenceKey): Promise<unknown> => invoke('settings.get', { key });

export const setSetting = (key: PreferenceKey, value: unknown): Promise<null> =>
  invoke('settings.set', { key, value });
