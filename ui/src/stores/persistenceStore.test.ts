import { afterEach, describe, expect, it, vi } from 'vitest';
import { hasUnsavedChanges, runBeforeCloseHooks } from '../close/registry';

const invoke = vi.fn<(...args: unknown[]) => Promise<unknown>>();
const handlers = new Map<string, (payload: unknown) => void>();
vi.mock('../bridge', () => ({
  invoke: (...args: unknown[]) => invoke(...args),
  listen: (event: string, handler: (payload: unknown) => void) => {
    handlers.set(event, handler);
    return () => handlers.delete(event);
  },
}));

const { installProjectPersistence, readPersistencePayload, usePersistenceStore } =
  await import('./persistenceStore');

const state = (overrides: Record<string, unknown> = {}) => ({
  projectHandle: '/home/a/book',
  isSaving: false,
  lastSavedAt: null,
  saveError: null,
  loadError: null,
  hasUnsavedChanges: true,
  status: { label: 'Unsaved', tooltip: 'Unsaved changes' },
  ...overrides,
});

let uninstall: (() => void) | null = null;
afterEach(() => {
  uninstall?.();
  uninstall = null;
  invoke.mockReset();
  usePersistenceStore.setState(
    readPersistencePayload(state({ projectHandle: null, hasUnsavedChanges: false }))!,
  );
});

describe('persistence mirror', () => {
  it('rejects payloads without a status', () => {
    expect(readPersistencePayload({ projectHandle: 'x' })).toBeNull();
    expect(readPersistencePayload([])).toBeNull();
    expect(readPersistencePayload(state())?.status.label).toBe('Unsaved');
  });

  it('counts the open project as unsaved work and closes it before quitting', async () => {
    uninstall = installProjectPersistence();
    handlers.get('persistenceStore.changed')?.(state());
    expect(hasUnsavedChanges()).toBe(true);
    invoke.mockResolvedValue(true);
    expect(await runBeforeCloseHooks()).toEqual({ ok: true });
    expect(invoke).toHaveBeenCalledWith('persistenceStore.closeProject', {});
  });

  it('keeps the application open when the save fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    uninstall = installProjectPersistence();
    handlers.get('persistenceStore.changed')?.(state());
    invoke.mockRejectedValue(new Error('The disk is full.'));
    const result = await runBeforeCloseHooks();
    expect(result.ok).toBe(false);
  });
});
