import { describe, expect, it } from 'vitest';
import type { Platform } from '../bridge/commands';
import {
  ariaKeyShortcut,
  formatAccelerator,
  matchesAccelerator,
  parseAccelerator,
  type KeyPress,
} from './accelerator';

describe('formatAccelerator', () => {
  it.each<[string, Platform, string]>([
    ['CmdOrCtrl+S', 'linux', 'Ctrl+S'],
    ['CmdOrCtrl+S', 'windows', 'Ctrl+S'],
    ['CmdOrCtrl+S', 'macos', '⌘S'],
    ['CmdOrCtrl+Shift+O', 'linux', 'Ctrl+Shift+O'],
    ['CmdOrCtrl+Shift+O', 'macos', '⇧⌘O'],
    ['CmdOrCtrl+,', 'linux', 'Ctrl+,'],
    ['CmdOrCtrl+,', 'macos', '⌘,'],
    ['CmdOrCtrl+[', 'macos', '⌘['],
    ['CmdOrCtrl+Alt+Shift+Z', 'macos', '⌥⇧⌘Z'],
    ['Ctrl+Alt+Delete', 'windows', 'Ctrl+Alt+Delete'],
    ['Ctrl+Cmd+F', 'macos', '⌃⌘F'],
    ['CmdOrCtrl+Plus', 'linux', 'Ctrl++'],
    ['Escape', 'linux', 'Esc'],
    ['F11', 'linux', 'F11'],
    ['CmdOrCtrl+Enter', 'macos', '⌘↩'],
    ['cmdorctrl+shift+e', 'linux', 'Ctrl+Shift+E'],
    ['Hyper+S', 'linux', ''],
    ['CmdOrCtrl+', 'linux', ''],
    ['', 'macos', ''],
  ])('%s on %s reads "%s"', (accelerator, platform, expected) => {
    expect(formatAccelerator(accelerator, platform)).toBe(expected);
  });

  it('spells the shortcut for assistive technology by platform', () => {
    expect(ariaKeyShortcut('CmdOrCtrl+Shift+E', 'linux')).toBe('Control+Shift+E');
    expect(ariaKeyShortcut('CmdOrCtrl+Shift+E', 'macos')).toBe('Shift+Meta+E');
  });
});

const press = (key: string, init: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code: init.code ?? '',
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...init,
});

describe('matchesAccelerator', () => {
  it.each<[string, Platform, KeyPress, boolean]>([
    ['CmdOrCtrl+S', 'linux', press('s', { ctrlKey: true, code: 'KeyS' }), true],
    ['CmdOrCtrl+S', 'linux', press('S', { ctrlKey: true, code: 'KeyS' }), true],
    ['CmdOrCtrl+S', 'macos', press('s', { metaKey: true, code: 'KeyS' }), true],
    // Command on macOS only; Control there is a different key.
    ['CmdOrCtrl+S', 'macos', press('s', { ctrlKey: true, code: 'KeyS' }), false],
    ['CmdOrCtrl+S', 'linux', press('s', { metaKey: true, code: 'KeyS' }), false],
    // An extra modifier is a different shortcut.
    ['CmdOrCtrl+S', 'linux', press('S', { ctrlKey: true, shiftKey: true, code: 'KeyS' }), false],
    ['CmdOrCtrl+S', 'linux', press('s', { ctrlKey: true, altKey: true, code: 'KeyS' }), false],
    [
      'CmdOrCtrl+Shift+O',
      'linux',
      press('O', { ctrlKey: true, shiftKey: true, code: 'KeyO' }),
      true,
    ],
    ['CmdOrCtrl+Shift+O', 'linux', press('o', { ctrlKey: true, code: 'KeyO' }), false],
    ['CmdOrCtrl+S', 'linux', press('a', { ctrlKey: true, code: 'KeyA' }), false],
    // A non-Latin layout still reaches the shortcut through the key's place.
    ['CmdOrCtrl+S', 'linux', press('ы', { ctrlKey: true, code: 'KeyS' }), true],
    // A Latin layout with letters in other places follows the letter, not the place.
    ['CmdOrCtrl+Z', 'linux', press('z', { ctrlKey: true, code: 'KeyY' }), true],
    ['CmdOrCtrl+Z', 'linux', press('y', { ctrlKey: true, code: 'KeyZ' }), false],
    // Mod+Shift+. is reported as ">".
    [
      'CmdOrCtrl+Shift+.',
      'linux',
      press('>', { ctrlKey: true, shiftKey: true, code: 'Period' }),
      true,
    ],
    [
      'CmdOrCtrl+Shift+.',
      'macos',
      press('>', { metaKey: true, shiftKey: true, code: 'Period' }),
      true,
    ],
    ['CmdOrCtrl+Shift+.', 'linux', press('.', { ctrlKey: true, code: 'Period' }), false],
    ['CmdOrCtrl+,', 'linux', press(',', { ctrlKey: true, code: 'Comma' }), true],
    ['CmdOrCtrl+[', 'linux', press('[', { ctrlKey: true, code: 'BracketLeft' }), true],
    ['CmdOrCtrl+]', 'linux', press('[', { ctrlKey: true, code: 'BracketLeft' }), false],
    [
      'CmdOrCtrl+Shift+]',
      'linux',
      press('}', { ctrlKey: true, shiftKey: true, code: 'BracketRight' }),
      true,
    ],
    [
      'CmdOrCtrl+Shift+\\',
      'linux',
      press('|', { ctrlKey: true, shiftKey: true, code: 'Backslash' }),
      true,
    ],
    ['CmdOrCtrl+1', 'linux', press('1', { ctrlKey: true, code: 'Digit1' }), true],
    ['CmdOrCtrl+Plus', 'linux', press('+', { ctrlKey: true, shiftKey: true, code: 'Equal' }), true],
    ['F11', 'linux', press('F11', { code: 'F11' }), true],
    ['Escape', 'linux', press('Escape', { code: 'Escape' }), true],
  ])('%s on %s against %o → %s', (accelerator, platform, key, expected) => {
    const parsed = parseAccelerator(accelerator);
    expect(parsed).not.toBeNull();
    expect(matchesAccelerator(parsed!, key, platform)).toBe(expected);
  });
});
