import { registerBeforeClose, registerUnsavedChangesCheck } from '../close/registry';
import type { EditBuffer } from './editBuffer';

const buffers = new Set<EditBuffer>();

/** Every mounted editor registers its buffer so pending text can be sent on demand. */
export function registerEditBuffer(buffer: EditBuffer): () => void {
  buffers.add(buffer);
  return () => {
    buffers.delete(buffer);
  };
}

/**
 * Sends the pending content and caret of every mounted editor at once. Saving, closing and
 * switching books call this first, so the last keystrokes are part of what they save.
 * Rejects when a send failed (the text stays buffered).
 */
export async function flushPendingEdits(): Promise<void> {
  await Promise.all([...buffers].map((buffer) => buffer.flush()));
}

export function hasPendingEdits(): boolean {
  return [...buffers].some((buffer) => buffer.hasPendingContent());
}

registerBeforeClose(flushPendingEdits);
registerUnsavedChangesCheck(hasPendingEdits);
