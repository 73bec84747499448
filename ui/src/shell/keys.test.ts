import { afterEach, describe, expect, it, vi } from 'vitest';
import { installKeyHandler, WORKSPACE_KEYS, workspaceKeyBindings, type KeyBinding } from './keys';

let uninstall: (() => void) | undefined;
afterEach(() => {
  uninstall?.();
});

function keydown(init: KeyboardEventInit) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  window.dispatchEvent(event);
  return event;
}

describe('window key handler', () => {
  it('opens the feedback dialog on Mod+Shift+. reported as ">" and keeps the key from the browser', () => {
    const openFeedback = vi.fn();
    uninstall = installKeyHandler(
      () => workspaceKeyBindings({ open_feedback: openFeedback }),
      () => 'linux',
    );
    const event = keydown({ key: '>', code: 'Period', ctrlKey: true, shiftKey: true });
    expect(openFeedback).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
  });

  it('uses Command on macOS', () => {
    const openFeedback = vi.fn();
    uninstall = installKeyHandler(
      () => workspaceKeyBindings({ open_feedback: openFeedback }),
      () => 'macos',
    );
    keydown({ key: '>', code: 'Period', ctrlKey: true, shiftKey: true });
    expect(openFeedback).not.toHaveBeenCalled();
    keydown({ key: '>', code: 'Period', metaKey: true, shiftKey: true });
    expect(openFeedback).toHaveBeenCalledTimes(1);
  });

  it('leaves unbound keys alone', () => {
    uninstall = installKeyHandler(
      () => workspaceKeyBindings({ open_feedback: vi.fn() }),
      () => 'linux',
    );
    expect(keydown({ key: 'p', ctrlKey: true }).defaultPrevented).toBe(false);
  });

  it('reads the bindings at key time, acts once on auto-repeat, and skips handled keys', () => {
    const run = vi.fn();
    let bindings: KeyBinding[] = [];
    uninstall = installKeyHandler(
      () => bindings,
      () => 'linux',
    );
    keydown({ key: 's', code: 'KeyS', ctrlKey: true });
    expect(run).not.toHaveBeenCalled();
    bindings = [
      {
        accelerator: { mod: true, meta: false, ctrl: false, alt: false, shift: false, key: 'S' },
        run,
      },
    ];
    keydown({ key: 's', code: 'KeyS', ctrlKey: true });
    const repeated = keydown({ key: 's', code: 'KeyS', ctrlKey: true, repeat: true });
    expect(repeated.defaultPrevented).toBe(true);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ key: '}', code: 'BracketRight', shiftKey: true }, 'next_scene'],
    [{ key: '{', code: 'BracketLeft', shiftKey: true }, 'previous_scene'],
    [{ key: '|', code: 'Backslash', shiftKey: true }, 'toggle_split_orientation'],
    [{ key: '\\', code: 'Backslash' }, 'toggle_sidebar'],
    [{ key: 'M', code: 'KeyM', shiftKey: true }, 'toggle_details'],
    [{ key: 'T', code: 'KeyT', shiftKey: true }, 'toggle_toolbar'],
    // Without Shift the brackets are the menu's Go Back and Go Forward, not a scene step.
    [{ key: ']', code: 'BracketRight' }, null],
  ] as const)('Ctrl with %j runs %s', (press, expected) => {
    const ran: string[] = [];
    const actions = Object.fromEntries(
      WORKSPACE_KEYS.map((k) => [k.action, () => ran.push(k.action)]),
    );
    uninstall = installKeyHandler(
      () => workspaceKeyBindings(actions),
      () => 'linux',
    );
    keydown({ ctrlKey: true, ...press });
    expect(ran).toEqual(expected ? [expected] : []);
  });

  it('runs Escape alone, and every key has one owner', () => {
    const leave = vi.fn();
    uninstall = installKeyHandler(
      () => workspaceKeyBindings({ escape: leave }),
      () => 'linux',
    );
    keydown({ key: 'Escape', code: 'Escape' });
    keydown({ key: 'Escape', code: 'Escape', ctrlKey: true });
    expect(leave).toHaveBeenCalledTimes(1);
    const keys = WORKSPACE_KEYS.map((k) => k.keys);
    expect(new Set(keys).size).toBe(keys.length);
  });

  it('leaves focus mode on Escape from the editor, which marks every Escape handled', () => {
    const leave = vi.fn();
    uninstall = installKeyHandler(
      () => workspaceKeyBindings({ escape: leave, toggle_details: leave }),
      () => 'linux',
    );
    const editor = document.createElement('div');
    editor.setAttribute('contenteditable', 'true');
    document.body.append(editor);
    const handled = (init: KeyboardEventInit, target: HTMLElement) => {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      target.addEventListener('keydown', (e) => {
        e.preventDefault();
      });
      target.dispatchEvent(event);
    };
    handled({ key: 'Escape' }, editor);
    expect(leave).toHaveBeenCalledTimes(1);
    // Other keys the editor handled stay its own, and so does Escape handled outside it.
    handled({ key: 'M', code: 'KeyM', ctrlKey: true, shiftKey: true }, editor);
    const field = document.createElement('input');
    document.body.append(field);
    handled({ key: 'Escape' }, field);
    expect(leave).toHaveBeenCalledTimes(1);
    editor.remove();
    field.remove();
  });

  it('binds no action that does not exist', () => {
    expect(workspaceKeyBindings({})).toEqual([]);
  });
});
