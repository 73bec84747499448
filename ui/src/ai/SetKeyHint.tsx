import { SET_KEY_HINT, useAIReady } from './aiSettingsStore';

/** The hint beside a disabled AI action; nothing once the selected provider has its key. */
export function SetKeyHint({ className = 'form__hint' }: { className?: string }) {
  const ready = useAIReady();
  return ready ? null : <span className={className}>{SET_KEY_HINT}</span>;
}
