/** The menu table as the host sends it; the one source of every menu label and accelerator. */

export interface CommandMenuItem {
  id: string;
  label: string;
  accelerator?: string;
}

export interface SeparatorMenuItem {
  separator: true;
}

export interface RoleMenuItem {
  role: string;
  label: string;
  accelerator?: string;
}

export type MenuItem = CommandMenuItem | SeparatorMenuItem | RoleMenuItem;

export interface MenuSpec {
  id: string;
  label: string;
  items: MenuItem[];
}

export type MenuState = Record<string, boolean>;

export interface MenuTable {
  menus: MenuSpec[];
  state: MenuState;
}

export function isSeparator(item: MenuItem): item is SeparatorMenuItem {
  return 'separator' in item && item.separator;
}

export function isCommandItem(item: MenuItem): item is CommandMenuItem {
  return 'id' in item && typeof item.id === 'string';
}

export function isRoleItem(item: MenuItem): item is RoleMenuItem {
  return 'role' in item && typeof item.role === 'string';
}

/** Items missing from the state are enabled; only an explicit false disables. */
export function isEnabled(state: MenuState, id: string): boolean {
  return state[id] !== false;
}
