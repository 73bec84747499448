import type { Platform } from '../bridge/commands';
import {
  matchesAccelerator,
  parseAccelerator,
  type Accelerator,
  type KeyPress,
} from './accelerator';

export interface KeyBinding {
  accelerator: Accelerator;
  run: () => void;
  /**
   * Also when the scene editor marked the key handled: it marks every Escape so, without
   * doing anything with it, and Escape must still leave focus mode while the author types.
   */
  throughEditor?: boolean;
}

/** The workspace's own window keys, beside the menu accelerators. */
export type WorkspaceKeyAction =
  | 'open_feedback'
  | 'toggle_snapshots'
  | 'toggle_goals'
  | 'toggle_rewrite'
  | 'toggle_sidebar'
  | 'toggle_details'
  | 'toggle_toolbar'
  | 'next_scene'
  | 'previous_scene'
  | 'toggle_split_orientation'
  | 'find_all'
  | 'toggle_proofread'
  | 'escape';

export interface WorkspaceKey {
  keys: string;
  action: WorkspaceKeyAction;
  /** What the key does, as the guidance panel and the keyboard-shortcuts document say it. */
  label: string;
}

/** Each key has one owner; the keyboard-shortcuts document lists the same table. */
export const WORKSPACE_KEYS: readonly WorkspaceKey[] = [
  { keys: 'CmdOrCtrl+Shift+]', action: 'next_scene', label: 'Next Scene' },
  { keys: 'CmdOrCtrl+Shift+[', action: 'previous_scene', label: 'Previous Scene' },
  { keys: 'CmdOrCtrl+Shift+M', action: 'toggle_details', label: 'Details Panel' },
  { keys: 'CmdOrCtrl+Shift+S', action: 'toggle_snapshots', label: 'Snapshot Panel' },
  { keys: 'CmdOrCtrl+Shift+G', action: 'toggle_goals', label: 'Writing Goals Panel' },
  { keys: 'CmdOrCtrl+Shift+R', action: 'toggle_rewrite', label: 'Rewrite Panel' },
  { keys: 'CmdOrCtrl+Shift+T', action: 'toggle_toolbar', label: 'Show or Hide the Toolbar' },
  { keys: 'CmdOrCtrl+\\', action: 'toggle_sidebar', label: 'Show or Hide the Sidebar' },
  {
    keys: 'CmdOrCtrl+Shift+\\',
    action: 'toggle_split_orientation',
    label: 'Turn the Split View',
  },
  { keys: 'CmdOrCtrl+Shift+F', action: 'find_all', label: 'Find in All Content' },
  { keys: 'CmdOrCtrl+Alt+G', action: 'toggle_proofread', label: 'Proofread Panel' },
  { keys: 'CmdOrCtrl+Shift+.', action: 'open_feedback', label: 'Send Feedback' },
  { keys: 'Escape', action: 'escape', label: 'Close Find, or Leave Focus Mode' },
];

export function workspaceKeyBindings(
  actions: Partial<Record<WorkspaceKeyAction, () => void>>,
): KeyBinding[] {
  const bindings: KeyBinding[] = [];
  for (const { keys, action } of WORKSPACE_KEYS) {
    const run = actions[action];
    const accelerator = parseAccelerator(keys);
    if (run && accelerator) bindings.push({ accelerator, run, throughEditor: action === 'escape' });
  }
  return bindings;
}

/** The first binding that a key press triggers, if any. */
export function findBinding(
  bindings: readonly KeyBinding[],
  press: KeyPress,
  platform: Platform,
): KeyBinding | undefined {
  return bindings.find((binding) => matchesAccelerator(binding.accelerator, press, platform));
}

function inEditableText(target: EventTarget | null): boolean {
  return (
    target instanceof Element &&
    target.closest('[contenteditable]:not([contenteditable="false"])') !== null
  );
}

/**
 * One window listener for every key binding. A matched key never reaches the browser's own
 * handling (Ctrl+S would otherwise offer to save the page).
 */
export function installKeyHandler(
  getBindings: () => readonly KeyBinding[],
  getPlatform: () => Platform,
  target: Window = window,
): () => void {
  const listener = (event: KeyboardEvent): void => {
    if (event.isComposing) return;
    const binding = findBinding(getBindings(), event, getPlatform());
    if (!binding) return;
    if (event.defaultPrevented && !(binding.throughEditor && inEditableText(event.target))) return;
    event.preventDefault();
    // Holding a shortcut down should act once, as a menu does.
    if (event.repeat) return;
    binding.run();
  };
  target.addEventListener('keydown', listener);
  return () => {
    target.removeEventListener('keydown', listener);
  };
}
