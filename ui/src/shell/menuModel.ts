import type { Platform } from '../bridge/commands';
import {
  ariaKeyShortcut,
  formatAccelerator,
  parseAccelerator,
  type Accelerator,
} from './accelerator';
import { isCommandItem, isEnabled, isRoleItem, type MenuState, type MenuTable } from './menuTypes';

/** Standard items a page can carry out itself; the window roles belong to the browser. */
export type PageRole = 'undo' | 'redo' | 'cut' | 'copy' | 'paste' | 'selectAll' | 'fullscreen';

const PAGE_ROLES: readonly PageRole[] = [
  'undo',
  'redo',
  'cut',
  'copy',
  'paste',
  'selectAll',
  'fullscreen',
];

export type MenuEntry =
  | {
      kind: 'command';
      id: string;
      label: string;
      shortcut: string;
      ariaShortcut: string | undefined;
      enabled: boolean;
    }
  | {
      kind: 'role';
      role: PageRole;
      label: string;
      shortcut: string;
      ariaShortcut: string | undefined;
    }
  | { kind: 'separator' };

export interface MenuModel {
  id: string;
  label: string;
  entries: MenuEntry[];
}

export interface MenuModelOptions {
  platform: Platform;
  /** The standard roles this browser can perform. */
  roles: ReadonlySet<PageRole>;
}

function isPageRole(role: string): role is PageRole {
  return (PAGE_ROLES as readonly string[]).includes(role);
}

// Dropping roles leaves separators at the edges or side by side; a menu shows neither.
function tidySeparators(entries: MenuEntry[]): MenuEntry[] {
  const result: MenuEntry[] = [];
  for (const entry of entries) {
    const previous = result[result.length - 1];
    if (entry.kind === 'separator' && (!previous || previous.kind === 'separator')) continue;
    result.push(entry);
  }
  while (result.length && result[result.length - 1]?.kind === 'separator') result.pop();
  return result;
}

/** The in-page menu bar, built from the host's table and current enabled states. */
export function buildMenuModel(
  table: MenuTable,
  state: MenuState,
  options: MenuModelOptions,
): MenuModel[] {
  return table.menus.map((menu) => {
    const entries: MenuEntry[] = [];
    for (const item of menu.items) {
      if (isCommandItem(item)) {
        const accelerator = item.accelerator ?? '';
        entries.push({
          kind: 'command',
          id: item.id,
          label: item.label,
          shortcut: accelerator ? formatAccelerator(accelerator, options.platform) : '',
          ariaShortcut: accelerator ? ariaKeyShortcut(accelerator, options.platform) : undefined,
          enabled: isEnabled(state, item.id),
        });
      } else if (isRoleItem(item)) {
        if (!isPageRole(item.role) || !options.roles.has(item.role)) continue;
        const accelerator = item.accelerator ?? '';
        entries.push({
          kind: 'role',
          role: item.role,
          label: item.label,
          shortcut: accelerator ? formatAccelerator(accelerator, options.platform) : '',
          ariaShortcut: accelerator ? ariaKeyShortcut(accelerator, options.platform) : undefined,
        });
      } else {
        entries.push({ kind: 'separator' });
      }
    }
    return { id: menu.id, label: menu.label, entries: tidySeparators(entries) };
  });
}

export interface AcceleratorBinding {
  id: string;
  accelerator: Accelerator;
}

/**
 * The accelerators of the table's own items. Standard items are left to the browser, which
 * already binds undo, copy and the rest to the same keys.
 */
export function menuAcceleratorBindings(table: MenuTable): AcceleratorBinding[] {
  const bindings: AcceleratorBinding[] = [];
  for (const menu of table.menus) {
    for (const item of menu.items) {
      if (!isCommandItem(item) || !item.accelerator) continue;
      const accelerator = parseAccelerator(item.accelerator);
      if (accelerator) bindings.push({ id: item.id, accelerator });
      else console.error(`[menu] Ignored the unreadable accelerator "${item.accelerator}".`);
    }
  }
  return bindings;
}

/** One item's shortcut exactly as the menu shows it; empty when the item has none. */
export function menuItemShortcut(table: MenuTable | null, id: string, platform: Platform): string {
  for (const menu of table?.menus ?? []) {
    for (const item of menu.items) {
      if (isCommandItem(item) && item.id === id) {
        return item.accelerator ? formatAccelerator(item.accelerator, platform) : '';
      }
    }
  }
  return '';
}
