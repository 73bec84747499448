import { useAppStore } from '../stores/appStore';

/** A shortcut label for this platform: "⌘⇧E" on macOS, "Ctrl+Shift+E" elsewhere. */
export function shortcut(key: string, shift = false): string {
  const mac = useAppStore.getState().info?.platform === 'macos';
  if (mac) return `\u2318${shift ? '\u21e7' : ''}${key}`;
  return `Ctrl+${shift ? 'Shift+' : ''}${key}`;
}

/** A shortcut label with Alt: "⌘⌥O" on macOS, "Ctrl+Alt+O" elsewhere. */
export function altShortcut(key: string): string {
  const mac = useAppStore.getState().info?.platform === 'macos';
  return mac ? `\u2318\u2325${key}` : `Ctrl+Alt+${key}`;
}

/** The key that opens the ornament picker in the editor (Mod+Shift+O restores an archive). */
export function isInsertOrnamentKey(event: KeyboardEvent): boolean {
  const mac = useAppStore.getState().info?.platform === 'macos';
  const mod = mac ? event.metaKey : event.ctrlKey;
  return mod && event.altKey && !event.shiftKey && event.code === 'KeyO';
}
