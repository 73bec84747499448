import { describe, expect, it } from 'vitest';
import { readMenuTable } from '../app/menuTableReader';
import { buildMenuModel, menuAcceleratorBindings, type PageRole } from './menuModel';
import { SAMPLE_MENU_TABLE } from './testing/menuTable';

const ALL_ROLES = new Set<PageRole>([
  'undo',
  'redo',
  'cut',
  'copy',
  'paste',
  'selectAll',
  'fullscreen',
]);

function labels(menuId: string, roles = ALL_ROLES, platform: 'linux' | 'macos' = 'linux') {
  const menus = buildMenuModel(SAMPLE_MENU_TABLE, SAMPLE_MENU_TABLE.state, { platform, roles });
  const menu = menus.find((m) => m.id === menuId);
  return menu?.entries.map((entry) => (entry.kind === 'separator' ? '—' : entry.label));
}

describe('buildMenuModel', () => {
  it('keeps the host order of menus and their labels', () => {
    const menus = buildMenuModel(SAMPLE_MENU_TABLE, {}, { platform: 'linux', roles: ALL_ROLES });
    expect(menus.map((m) => m.label)).toEqual([
      'Folioforge',
      'File',
      'Edit',
      'View',
      'Window',
      'Help',
    ]);
    expect(labels('file')).toEqual(['New Project', 'Duplicate Project…', '—', 'Save', '—', 'Exit']);
  });

  it('leaves out what the browser cannot do and tidies the separators left behind', () => {
    expect(labels('window')).toEqual([]);
    const withoutPaste = new Set<PageRole>(['undo', 'redo', 'cut', 'copy', 'selectAll']);
    expect(labels('edit', withoutPaste)).toEqual([
      'Undo',
      'Redo',
      '—',
      'Cut',
      'Copy',
      'Select All',
      '—',
      'Find…',
    ]);
    expect(labels('view', new Set<PageRole>())).toEqual(['Go Back']);
  });

  it('marks items disabled only where the state says false, and follows state changes', () => {
    const menus = buildMenuModel(
      SAMPLE_MENU_TABLE,
      { ...SAMPLE_MENU_TABLE.state, find: true },
      { platform: 'linux', roles: ALL_ROLES },
    );
    const enabled = Object.fromEntries(
      menus
        .flatMap((m) => m.entries)
        .flatMap((e) => (e.kind === 'command' ? [[e.id, e.enabled]] : [])),
    );
    expect(enabled).toMatchObject({
      save: true,
      find: true,
      duplicate_project: false,
      sign_out: false,
      help_check_for_updates: false,
      help_about: true,
    });
  });

  it('shows accelerators in the platform spelling', () => {
    const shortcut = (platform: 'linux' | 'macos') =>
      buildMenuModel(SAMPLE_MENU_TABLE, {}, { platform, roles: ALL_ROLES })
        .flatMap((m) => m.entries)
        .find((e) => e.kind === 'command' && e.id === 'save');
    expect(shortcut('linux')).toMatchObject({ shortcut: 'Ctrl+S', ariaShortcut: 'Control+S' });
    expect(shortcut('macos')).toMatchObject({ shortcut: '⌘S', ariaShortcut: 'Meta+S' });
  });
});

describe('menuAcceleratorBindings', () => {
  it('binds the accelerators of command items only, leaving standard items to the browser', () => {
    const ids = menuAcceleratorBindings(SAMPLE_MENU_TABLE).map((b) => b.id);
    expect(ids).toEqual([
      'settings',
      'new_project',
      'duplicate_project',
      'save',
      'exit',
      'find',
      'go_back',
    ]);
  });
});

describe('readMenuTable', () => {
  it('keeps what it can use from a damaged table', () => {
    const table = readMenuTable({
      menus: [
        {
          id: 'file',
          label: 'File',
          items: [
            { id: 'save', label: 'Save', accelerator: 7 },
            { label: 'no id' },
            3,
            { separator: true },
          ],
        },
        { id: 'broken' },
        'nonsense',
      ],
      state: { save: true, find: 'yes' },
    });
    expect(table).toEqual({
      menus: [
        { id: 'file', label: 'File', items: [{ id: 'save', label: 'Save' }, { separator: true }] },
      ],
      state: { save: true },
    });
  });

  it('refuses an answer that is not a menu table at all', () => {
    expect(() => readMenuTable({ menus: 'x' })).toThrow(/menu it could not read/);
    expect(() => readMenuTable(null)).toThrow();
  });
});
