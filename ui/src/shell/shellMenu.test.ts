import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMenuActions, type MenuActionDeps } from './menuActions';
import { dispatchShellMenu, installShellMenuListener, SHELL_MENU_EVENT } from './shellMenu';

function deps(overrides: Partial<MenuActionDeps> = {}): MenuActionDeps {
  return {
    openDialog: vi.fn(),
    openExternal: vi.fn(() => Promise.resolve()),
    openKeyboardShortcuts: vi.fn(() => Promise.resolve(null)),
    exit: vi.fn(() => Promise.resolve()),
    ...overrides,
  };
}

let uninstall: (() => void) | undefined;
afterEach(() => {
  uninstall?.();
  uninstall = undefined;
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('shell-menu routing', () => {
  it('dispatches the id as a CustomEvent on window', () => {
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener(SHELL_MENU_EVENT, listener);
    dispatchShellMenu('help_about');
    window.removeEventListener(SHELL_MENU_EVENT, listener);
    expect(seen).toEqual(['help_about']);
  });

  it.each([
    ['help_about', (d: MenuActionDeps) => expect(d.openDialog).toHaveBeenCalledWith('about')],
    [
      'help_release_notes',
      (d: MenuActionDeps) => expect(d.openDialog).toHaveBeenCalledWith('release-notes'),
    ],
    [
      'help_send_feedback',
      (d: MenuActionDeps) => expect(d.openDialog).toHaveBeenCalledWith('feedback'),
    ],
    [
      'help_contact_support',
      (d: MenuActionDeps) =>
        expect(d.openExternal).toHaveBeenCalledWith('mailto:support@folioforge.app'),
    ],
    [
      'help_documentation',
      (d: MenuActionDeps) =>
        expect(d.openExternal).toHaveBeenCalledWith('https://folioforge.app/docs'),
    ],
    [
      'help_faq',
      (d: MenuActionDeps) =>
        expect(d.openExternal).toHaveBeenCalledWith('https://folioforge.app/faq'),
    ],
    [
      'help_keyboard_shortcuts',
      (d: MenuActionDeps) => expect(d.openKeyboardShortcuts).toHaveBeenCalledTimes(1),
    ],
    ['exit', (d: MenuActionDeps) => expect(d.exit).toHaveBeenCalledTimes(1)],
  ] as const)('%s reaches its action', async (id, check) => {
    const d = deps();
    uninstall = installShellMenuListener(createMenuActions(d));
    dispatchShellMenu(id);
    await flush();
    check(d);
  });

  it.each(['save', 'new_project', 'find', 'toString', '__proto__', 'no_such_item'])(
    'ignores "%s", which has no action today',
    async (id) => {
      const errors = vi.spyOn(console, 'error');
      const d = deps();
      uninstall = installShellMenuListener(createMenuActions(d));
      expect(() => {
        dispatchShellMenu(id);
      }).not.toThrow();
      await flush();
      expect(d.openDialog).not.toHaveBeenCalled();
      expect(d.openExternal).not.toHaveBeenCalled();
      expect(d.exit).not.toHaveBeenCalled();
      expect(errors).not.toHaveBeenCalled();
    },
  );

  it('ignores events whose detail is not an id', async () => {
    const d = deps();
    uninstall = installShellMenuListener(createMenuActions(d));
    window.dispatchEvent(new CustomEvent(SHELL_MENU_EVENT, { detail: { id: 'help_about' } }));
    window.dispatchEvent(new Event(SHELL_MENU_EVENT));
    await flush();
    expect(d.openDialog).not.toHaveBeenCalled();
  });

  it('swallows a failing keyboard-shortcuts command', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const errors = vi.spyOn(console, 'error');
    const d = deps({ openKeyboardShortcuts: vi.fn(() => Promise.reject(new Error('no viewer'))) });
    uninstall = installShellMenuListener(createMenuActions(d));
    dispatchShellMenu('help_keyboard_shortcuts');
    await flush();
    expect(errors).not.toHaveBeenCalled();
  });

  it('logs a failing action instead of leaving an unhandled rejection', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const d = deps({ exit: vi.fn(() => Promise.reject(new Error('nope'))) });
    uninstall = installShellMenuListener(createMenuActions(d));
    dispatchShellMenu('exit');
    await flush();
    expect(errors).toHaveBeenCalledWith('[shell-menu] "exit" failed:', expect.any(Error));
  });

  it('stops acting once uninstalled', async () => {
    const d = deps();
    installShellMenuListener(createMenuActions(d))();
    dispatchShellMenu('help_about');
    await flush();
    expect(d.openDialog).not.toHaveBeenCalled();
  });
});
