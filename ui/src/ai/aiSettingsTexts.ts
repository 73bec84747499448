// What the AI settings screen says, and how it reads what the author types.

export const AI_CONFIGURATION_TITLE = 'AI Configuration';
export const KEY_NOTE = 'Your key is stored locally and never sent to our servers.';
export const OPENAI_KEY_NOTE = 'Required for cover generation (DALL-E). Stored locally.';
export const DISCLOSURE =
  'AI analysis is deterministic and runs on-demand. Your manuscripts are never used to train AI models. API calls go directly to your chosen provider—Folioforge does not store or audit your content.';
export const CONFIRM_LABEL = 'Confirm before running AI analysis';
export const CUSTOM_MODEL_ON = 'Enter custom model ID';
export const CUSTOM_MODEL_OFF = 'Use featured list';
export const CUSTOM_MODEL_PLACEHOLDER = 'e.g. anthropic/claude-sonnet-4-6';
/** Said beside a key kept in memory only, as the core says it when the key is saved. */
export const MEMORY_ONLY_NOTICE =
  'No system keyring is available; this key is kept until Folioforge quits.';
/** What a key field shows while a key is stored: that one is, never the key. */
export const STORED_KEY_PLACEHOLDER = '••••••••••••••••';

/**
 * The number the author typed, written as a decimal (an exponent allowed), else nothing. Whether
 * it is a usable top_p is the core's to say.
 */
export function typedNumber(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}
