import type { Platform } from '../bridge/commands';

/** An accelerator such as "CmdOrCtrl+Shift+O", taken apart. */
export interface Accelerator {
  /** Command on macOS, Control elsewhere. */
  mod: boolean;
  meta: boolean;
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  /** Upper-case letter, digit, punctuation character or a named key such as "Enter". */
  key: string;
}

/** What a key press carries, so plain objects can stand in for KeyboardEvent in tests. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MODIFIERS: Record<string, keyof Omit<Accelerator, 'key'>> = {
  cmdorctrl: 'mod',
  commandorcontrol: 'mod',
  mod: 'mod',
  cmd: 'meta',
  command: 'meta',
  meta: 'meta',
  super: 'meta',
  ctrl: 'ctrl',
  control: 'ctrl',
  alt: 'alt',
  option: 'alt',
  shift: 'shift',
};

// Named keys as accelerators spell them, mapped to KeyboardEvent.key.
const NAMED_KEYS: Record<string, string> = {
  enter: 'Enter',
  return: 'Enter',
  esc: 'Escape',
  escape: 'Escape',
  tab: 'Tab',
  space: ' ',
  backspace: 'Backspace',
  delete: 'Delete',
  insert: 'Insert',
  home: 'Home',
  end: 'End',
  pageup: 'PageUp',
  pagedown: 'PageDown',
  up: 'ArrowUp',
  down: 'ArrowDown',
  left: 'ArrowLeft',
  right: 'ArrowRight',
  plus: '+',
};

// Where each punctuation key sits and what Shift turns it into on a US layout: browsers report
// the shifted character ("Mod+Shift+." arrives as ">").
const PUNCTUATION: Record<string, { code: string; shifted: string }> = {
  ',': { code: 'Comma', shifted: '<' },
  '.': { code: 'Period', shifted: '>' },
  '/': { code: 'Slash', shifted: '?' },
  ';': { code: 'Semicolon', shifted: ':' },
  "'": { code: 'Quote', shifted: '"' },
  '[': { code: 'BracketLeft', shifted: '{' },
  ']': { code: 'BracketRight', shifted: '}' },
  '\\': { code: 'Backslash', shifted: '|' },
  '`': { code: 'Backquote', shifted: '~' },
  '-': { code: 'Minus', shifted: '_' },
  '=': { code: 'Equal', shifted: '+' },
};

function normalizeKey(raw: string): string | null {
  if (raw.length === 1) return raw.toUpperCase();
  const named = NAMED_KEYS[raw.toLowerCase()];
  if (named) return named;
  if (/^F([1-9]|1[0-9]|2[0-4])$/i.test(raw)) return raw.toUpperCase();
  return null;
}

export function parseAccelerator(text: string): Accelerator | null {
  const parts = text.split('+');
  // "CmdOrCtrl++" names the plus key itself.
  if (parts.length >= 2 && parts[parts.length - 1] === '' && parts[parts.length - 2] === '') {
    parts.splice(parts.length - 2, 2, '+');
  }
  const rawKey = parts.pop();
  if (rawKey === undefined || rawKey === '') return null;
  const key = normalizeKey(rawKey.trim());
  if (key === null) return null;
  const result: Accelerator = {
    mod: false,
    meta: false,
    ctrl: false,
    alt: false,
    shift: false,
    key,
  };
  for (const part of parts) {
    const modifier = MODIFIERS[part.trim().toLowerCase()];
    if (!modifier) return null;
    result[modifier] = true;
  }
  return result;
}

const MAC_KEY_SYMBOLS: Record<string, string> = {
  Enter: '↩',
  Escape: '⎋',
  Tab: '⇥',
  Backspace: '⌫',
  Delete: '⌦',
  ' ': 'Space',
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
  PageUp: '⇞',
  PageDown: '⇟',
  Home: '↖',
  End: '↘',
};

const OTHER_KEY_NAMES: Record<string, string> = {
  Escape: 'Esc',
  ' ': 'Space',
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
};

/** The accelerator as the platform writes it in menus: "Ctrl+Shift+O", or "⇧⌘O" on macOS. */
export function formatAccelerator(text: string, platform: Platform): string {
  const acc = parseAccelerator(text);
  if (!acc) return '';
  if (platform === 'macos') {
    return [
      acc.ctrl ? '⌃' : '',
      acc.alt ? '⌥' : '',
      acc.shift ? '⇧' : '',
      acc.mod || acc.meta ? '⌘' : '',
      MAC_KEY_SYMBOLS[acc.key] ?? acc.key,
    ].join('');
  }
  const parts: string[] = [];
  if (acc.mod || acc.ctrl) parts.push('Ctrl');
  if (acc.alt) parts.push('Alt');
  if (acc.shift) parts.push('Shift');
  if (acc.meta) parts.push(platform === 'windows' ? 'Win' : 'Super');
  parts.push(OTHER_KEY_NAMES[acc.key] ?? acc.key);
  return parts.join('+');
}

/** The accelerator in the form of the aria-keyshortcuts attribute. */
export function ariaKeyShortcut(text: string, platform: Platform): string | undefined {
  const acc = parseAccelerator(text);
  if (!acc) return undefined;
  const parts: string[] = [];
  if (acc.ctrl || (acc.mod && platform !== 'macos')) parts.push('Control');
  if (acc.alt) parts.push('Alt');
  if (acc.shift) parts.push('Shift');
  if (acc.meta || (acc.mod && platform === 'macos')) parts.push('Meta');
  parts.push(acc.key === ' ' ? 'Space' : acc.key);
  return parts.join('+');
}

function isAsciiPrintable(key: string): boolean {
  return key.length === 1 && key >= ' ' && key <= '~';
}

function keyMatches(accKey: string, press: KeyPress): boolean {
  if (/^[A-Z]$/.test(accKey)) {
    if (press.key.toUpperCase() === accKey) return true;
    // Option on macOS and non-Latin layouts change the character; the key's place still counts.
    return !/^[a-zA-Z]$/.test(press.key) && press.code === `Key${accKey}`;
  }
  if (/^[0-9]$/.test(accKey)) {
    return press.key === accKey || press.code === `Digit${accKey}`;
  }
  const punctuation = PUNCTUATION[accKey];
  if (punctuation) {
    if (press.key === accKey) return true;
    if (press.shiftKey && press.key === punctuation.shifted) return true;
    return !isAsciiPrintable(press.key) && press.code === punctuation.code;
  }
  if (accKey === '+') return press.key === '+';
  return press.key === accKey || press.key.toUpperCase() === accKey;
}

export function matchesAccelerator(acc: Accelerator, press: KeyPress, platform: Platform): boolean {
  const mac = platform === 'macos';
  const wantCtrl = acc.ctrl || (acc.mod && !mac);
  const wantMeta = acc.meta || (acc.mod && mac);
  if (press.ctrlKey !== wantCtrl || press.metaKey !== wantMeta) return false;
  if (press.altKey !== acc.alt) return false;
  // "Plus" is typed with Shift on most layouts, so Shift is not held against it.
  if (acc.key !== '+' && press.shiftKey !== acc.shift) return false;
  return keyMatches(acc.key, press);
}
