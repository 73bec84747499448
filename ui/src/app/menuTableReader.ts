import { BridgeError } from '../bridge/errors';
import type { MenuItem, MenuSpec, MenuState, MenuTable } from '../shell/menuTypes';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readItem(value: unknown): MenuItem | null {
  if (!isRecord(value)) return null;
  if (value.separator === true) return { separator: true };
  const label = value.label;
  if (typeof label !== 'string') return null;
  const accelerator = typeof value.accelerator === 'string' ? value.accelerator : undefined;
  const withAccelerator = accelerator ? { accelerator } : {};
  if (typeof value.id === 'string') return { id: value.id, label, ...withAccelerator };
  if (typeof value.role === 'string') return { role: value.role, label, ...withAccelerator };
  return null;
}

/** Reads the host's menu table, dropping what it cannot use instead of failing on it. */
export function readMenuTable(value: unknown): MenuTable {
  if (!isRecord(value) || !Array.isArray(value.menus)) {
    throw new BridgeError('bad_response', 'Folioforge sent a menu it could not read.');
  }
  const menus: MenuSpec[] = [];
  for (const menu of value.menus) {
    if (!isRecord(menu) || typeof menu.id !== 'string' || typeof menu.label !== 'string') continue;
    const items = Array.isArray(menu.items) ? menu.items : [];
    menus.push({
      id: menu.id,
      label: menu.label,
      items: items.map(readItem).filter((item): item is MenuItem => item !== null),
    });
  }
  const state: MenuState = {};
  if (isRecord(value.state)) {
    for (const [id, enabled] of Object.entries(value.state)) {
      if (typeof enabled === 'boolean') state[id] = enabled;
    }
  }
  return { menus, state };
}
