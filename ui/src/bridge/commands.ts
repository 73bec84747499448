import type { AppInfo, MenuTable } from './types';
import { invoke } from './index';

export type { AppInfo, ColorScheme, Face, Platform } from './types';

export const appInfo = (): Promise<AppInfo> => invoke('app_info');
export const getMenuTable = (): Promise<MenuTable> => invoke('get_menu_table');
export const windowReady = (): Promise<null> => invoke('window_ready');
export const windowClose = (): Promise<null> => invoke('window_close');
export const exitApp = (): Promise<null> => invoke('exit_app');
export const openKeyboardShortcuts = (): Promise<null> => invoke('open_keyboard_shortcuts');

const EXTERNAL_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

/** Whether a link may leave the application: only web pages and e-mail. */
export function isExternalUrl(url: string): boolean {
  try {
    return EXTERNAL_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

/** Opens a web page or e-mail in the system's default application. */
export async function openExternal(url: string): Promise<void> {
  if (!isExternalUrl(url)) {
    throw new Error('Only web and e-mail links can be opened.');
  }
  await invoke('open_external', { url });
}
export const setDuplicateEnabled = (enabled: boolean): Promise<null> =>
  invoke('set_duplicate_enabled', { enabled });
export const setFindEnabled = (enabled: boolean): Promise<null> =>
  invoke('set_find_enabled', { enabled });
