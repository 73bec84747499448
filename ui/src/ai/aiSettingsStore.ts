import { useEffect } from 'react';
import { create } from 'zustand';
import {
  getAISettings,
  saveAIApiKey,
  saveAIBaseUrl,
  saveAIModel,
  saveAIProvider,
  saveAITopP,
  type AIKeySaveResult,
  type AIProviderEntry,
  type AISettingsState,
} from '../bridge/aiSettings';

/**
 * The page's mirror of the author's language-model settings. It never holds a key: the core
 * answers only whether one is stored for each provider.
 */
interface AISettingsStore {
  state: AISettingsState | null;
  /** The sentence of a failed load; the settings screen shows it. */
  loadError: string | null;
  load: () => Promise<AISettingsState>;
  saveProvider: (provider: string) => Promise<AISettingsState>;
  saveModel: (model: string) => Promise<AISettingsState>;
  saveTopP: (provider: string, value: number | null) => Promise<AISettingsState>;
  saveBaseUrl: (provider: string, url: string) => Promise<AISettingsState>;
  /** Sends the key once; an empty key clears the stored one. */
  saveApiKey: (provider: string, key: string) => Promise<AIKeySaveResult>;
  /** Whether a key is stored for `provider`, as far as the page has heard. */
  keyStored: (provider: string) => boolean;
}

/** What disabled AI actions say while the selected provider has no key. */
export const SET_KEY_HINT = 'Set your API key in Settings → AI';

/** A server of the author's own (a local one, say) may need no key. */
const KEY_OPTIONAL = new Set(['custom']);

export const useAISettingsStore = create<AISettingsStore>()((set, get) => {
  const keep = (state: AISettingsState) => {
    set({ state, loadError: null });
    return state;
  };
  return {
    state: null,
    loadError: null,
    load: async () => {
      try {
        return keep(await getAISettings());
      } catch (error) {
        set({ loadError: 'The AI settings could not be loaded.' });
        throw error;
      }
    },
    saveProvider: async (provider) => keep(await saveAIProvider(provider)),
    saveModel: async (model) => keep(await saveAIModel(model)),
    saveTopP: async (provider, value) => keep(await saveAITopP(provider, value)),
    saveBaseUrl: async (provider, url) => keep(await saveAIBaseUrl(provider, url)),
    saveApiKey: async (provider, key) => {
      const result = await saveAIApiKey(provider, key);
      set((s) =>
        s.state
          ? {
              state: {
                ...s.state,
                keysStored: { ...s.state.keysStored, [provider]: result.stored },
                keyringAvailable: s.state.keyringAvailable && result.notice === null,
              },
            }
          : {},
      );
      return result;
    },
    keyStored: (provider) => get().state?.keysStored[provider] === true,
  };
});

/** Whether a key is stored for `provider` (as far as the page has heard). */
export function keyStored(provider: string): boolean {
  return useAISettingsStore.getState().keyStored(provider);
}

/** Whether AI actions can run: the selected provider has its key, or needs none. */
export function aiReady(state: AISettingsState | null): boolean {
  if (!state) return false;
  return KEY_OPTIONAL.has(state.provider) || state.keysStored[state.provider] === true;
}

let pendingLoad: Promise<AISettingsState> | null = null;

/** Loads the settings unless they are here or on their way; failures stay in `loadError`. */
export function ensureAISettings(): void {
  if (useAISettingsStore.getState().state || pendingLoad) return;
  pendingLoad = useAISettingsStore.getState().load();
  pendingLoad
    .catch(() => undefined)
    .finally(() => {
      pendingLoad = null;
    });
}

/** Whether AI actions can run now, for a component; the settings are fetched on first use. */
export function useAIReady(): boolean {
  const state = useAISettingsStore((s) => s.state);
  useEffect(() => {
    ensureAISettings();
  }, []);
  return aiReady(state);
}

export function providerEntry(
  state: AISettingsState,
  provider: string,
): AIProviderEntry | undefined {
  return state.catalogue.providers.find((p) => p.id === provider);
}
