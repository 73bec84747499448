import { invoke } from './index';
import type { MenuTable } from '../shell/menuTypes';

export type Face = 'desktop' | 'browser';
export type Platform = 'linux' | 'macos' | 'windows';
export type ColorScheme = 'light' | 'dark';

export interface AppInfo {
  name: string;
  version: string;
  face: Face;
  platform: Platform;
  systemColorScheme: ColorScheme;
}

export const appInfo = () => invoke<AppInfo>('app_info');
export const getMenuTable = () => invoke<MenuTable>('get_menu_table');
export const windowReady = () => invoke<null>('window_ready');
export const windowClose = () => invoke<null>('window_close');
export const exitApp = () => invoke<null>('exit_app');
export const openKeyboardShortcuts = () => invoke<null>('open_keyboard_shortcuts');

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
  await invoke<null>('open_external', { url });
}
export const setDuplicateEnabled = (enabled: boolean) =>
  invoke<null>('set_duplicate_enabled', { enabled });
export const setFindEnabled = (enabled: boolean) => invoke<null>('set_find_enabled', { enabled });
