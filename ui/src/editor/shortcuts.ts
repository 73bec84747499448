import { useAppStore } from '../stores/appStore';

/** A shortcut label for this platform: "⌘⇧E" on macOS, "Ctrl+Shift+E" elsewhere. */
export function shortcut(key: string, shift = false): string {
  const mac = useAppStore.getState().info?.platform === 'macos';
  if (mac) return `\u2318${shift ? '\u21e7' : ''}${key}`;
  return `Ctrl+${shift ? 'Shift+' : ''}${key}`;
}
