import { errorMessage } from '../bridge/errors';

/** Answers whether its feature holds changes that are not on disk yet. */
export type UnsavedChangesCheck = () => boolean;

/**
 * Runs before the window closes or the application exits: pushes pending edits into their
 * store and saves them. It throws (or rejects) when the save failed, which keeps the app open.
 */
export type BeforeCloseHook = () => void | Promise<void>;

const checks = new Set<UnsavedChangesCheck>();
const hooks: BeforeCloseHook[] = [];
const finalHooks: BeforeCloseHook[] = [];

export function registerUnsavedChangesCheck(check: UnsavedChangesCheck): () => void {
  checks.add(check);
  return () => {
    checks.delete(check);
  };
}

/**
 * `final` hooks run after every other one: closing the project must come after each editor has
 * pushed its pending text, whatever order they were registered in.
 */
export function registerBeforeClose(
  hook: BeforeCloseHook,
  options: { final?: boolean } = {},
): () => void {
  const list = options.final ? finalHooks : hooks;
  list.push(hook);
  return () => {
    const index = list.indexOf(hook);
    if (index >= 0) list.splice(index, 1);
  };
}

export function hasUnsavedChanges(): boolean {
  for (const check of checks) {
    try {
      if (check()) return true;
    } catch (error) {
      // A check that cannot answer is treated as "unsaved": asking once too often is
      // harmless, closing over lost work is not.
      console.error('[close] An unsaved-changes check failed:', error);
      return true;
    }
  }
  return false;
}

export type FlushResult = { ok: true } | { ok: false; message: string };

/** Runs every hook in registration order and stops at the first failure. */
export async function runBeforeCloseHooks(): Promise<FlushResult> {
  for (const hook of [...hooks, ...finalHooks]) {
    try {
      await hook();
    } catch (error) {
      console.error('[close] Saving before close failed:', error);
      return { ok: false, message: errorMessage(error) };
    }
  }
  return { ok: true };
}
