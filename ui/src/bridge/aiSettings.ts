import { invoke } from './index';
import type { AIKeySaveResult, AISettingsState } from './types';

export type { AIKeySaveResult, AIProviderEntry, AISettingsState } from './types';

/** Provider, model, overrides and, per provider, only whether a key is stored. */
export const getAISettings = (): Promise<AISettingsState> => invoke('aiSettings.get');

/** Selects the provider; it starts on its default model. */
export const saveAIProvider = (provider: string): Promise<AISettingsState> =>
  invoke('aiSettings.saveProvider', { provider });

export const saveAIModel = (model: string): Promise<AISettingsState> =>
  invoke('aiSettings.saveModel', { model });

/** Null clears the provider's override. */
export const saveAITopP = (provider: string, value: number | null): Promise<AISettingsState> =>
  invoke('aiSettings.saveTopP', { provider, value });

export const saveAIBaseUrl = (provider: string, url: string): Promise<AISettingsState> =>
  invoke('aiSettings.saveBaseUrl', { provider, url });

/** The key goes to the core and is never answered back; an empty key clears the stored one. */
export const saveAIApiKey = (provider: string, key: string): Promise<AIKeySaveResult> =>
  invoke('aiSettings.saveApiKey', { provider, key });

/** The open project's choice to run AI actions without asking first. */
export const setSkipAnalysisCostConfirm = (skip: boolean): Promise<null> =>
  invoke('editorStore.setSkipAnalysisCostConfirm', { skip });
