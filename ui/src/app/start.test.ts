import { afterEach, describe, expect, it, vi } from 'vitest';
import { bridge } from '../bridge';
import { useCloseStore } from '../close/closeFlow';
import { SHELL_MENU_EVENT } from '../shell/shellMenu';
import { SAMPLE_MENU_TABLE } from '../shell/testing/menuTable';
import { useMenuStore } from '../stores/menuStore';
import { useThemeStore } from '../stores/themeStore';
import { listenToHost } from './start';

const sent: Record<string, unknown>[] = [];
bridge.attach({
  send: (text) => {
    sent.push(JSON.parse(text) as Record<string, unknown>);
  },
});
listenToHost();

const hostEvent = (event: string, payload: unknown) => {
  bridge.receive(JSON.stringify({ type: 'event', event, payload }));
};

afterEach(() => {
  sent.length = 0;
});

describe('events from the host', () => {
  it('re-dispatches shell-menu on window as a CustomEvent', () => {
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener(SHELL_MENU_EVENT, listener);
    hostEvent('shell-menu', 'help_about');
    hostEvent('shell-menu', 42);
    window.removeEventListener(SHELL_MENU_EVENT, listener);
    expect(seen).toEqual(['help_about']);
  });

  it('merges menu-state into the menu, keeping only booleans', () => {
    useMenuStore.getState().setTable(SAMPLE_MENU_TABLE);
    hostEvent('menu-state', { find: true, duplicate_project: 'yes' });
    expect(useMenuStore.getState().state).toMatchObject({ find: true, duplicate_project: false });
    hostEvent('menu-state', ['find']);
    expect(useMenuStore.getState().state.find).toBe(true);
  });

  it('follows the system scheme when the theme is "system", and only then', () => {
    const theme = useThemeStore.getState();
    theme.setPreference('system');
    hostEvent('color-scheme', 'light');
    expect(useThemeStore.getState().system).toBe('light');
    hostEvent('color-scheme', 'sepia');
    expect(useThemeStore.getState().system).toBe('light');
    theme.setPreference('dark');
    hostEvent('color-scheme', 'light');
    expect(useThemeStore.getState().preference).toBe('dark');
  });

  it('closes the window at once on a close request when nothing is unsaved', async () => {
    hostEvent('window-close-requested', null);
    await vi.waitFor(() => {
      expect(sent.map((m) => m.command)).toEqual(['window_close']);
    });
    expect(useCloseStore.getState().confirming).toBe(false);
  });
});
