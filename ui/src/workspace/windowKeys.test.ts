import { describe, expect, it, vi } from 'vitest';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import { EMPTY_FIND_STATE, useFindStore } from '../stores/findStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import { useWorkspaceStore } from '../stores/workspaceStore';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>(() =>
  Promise.resolve(null),
);
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { adjacentScene, workspaceKeyActions } = await import('./windowKeys');

const order = [
  { id: 'a1', chapterId: 'A' },
  { id: 'a2', chapterId: 'A' },
  { id: 'b1', chapterId: 'B' },
];

describe('next and previous scene', () => {
  it.each([
    ['a1', 1, 'a2'],
    // Crossing into the next chapter, and back.
    ['a2', 1, 'b1'],
    ['b1', -1, 'a2'],
    // Nothing at either end, nor without an active scene or for one the order does not know.
    ['b1', 1, null],
    ['a1', -1, null],
    [null, 1, null],
    ['gone', 1, null],
  ] as const)('from %s by %i is %s', (active, step, expected) => {
    expect(adjacentScene(order, active, step)?.id ?? null).toBe(expected);
  });
});

describe('find keys', () => {
  it('Escape closes an open find bar before it leaves focus mode; Mod+Shift+F only while writing', async () => {
    usePersistenceStore.setState({ projectHandle: 'p' });
    useWorkspaceStore.setState({ focusMode: true });
    const view = (activeView: string) => {
      useEditorStore.setState({ state: { activeView } as unknown as EditorSnapshot });
    };
    view('write');
    useFindStore.setState({ state: { ...EMPTY_FIND_STATE, isOpen: true } });
    const actions = workspaceKeyActions();
    actions.escape?.();
    await vi.waitFor(() => {
      expect(invoke).toHaveBeenCalledWith('findStore.close', undefined);
    });
    expect(useWorkspaceStore.getState().focusMode).toBe(true);
    actions.find_all?.();
    await vi.waitFor(() => {
      expect(invoke).toHaveBeenCalledWith('findStore.open', {
        showReplace: false,
        scope: 'all',
        defer: true,
      });
    });

    useFindStore.setState({ state: EMPTY_FIND_STATE });
    workspaceKeyActions().escape?.();
    expect(useWorkspaceStore.getState().focusMode).toBe(false);
    view('outline');
    expect(workspaceKeyActions().find_all).toBeUndefined();
  });
});
