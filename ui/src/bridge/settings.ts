import { invoke } from './index';
import type { PreferenceKey } from './types';

/** A stored preference, unchecked: each reader keeps only a value it understands. */
export const getSetting = (key: PreferenceKey) => invoke<unknown>('settings.get', { key });

export const setSetting = (key: PreferenceKey, value: unknown) =>
  invoke<null>('settings.set', { key, value });
