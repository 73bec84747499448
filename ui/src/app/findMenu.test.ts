import { beforeEach, describe, expect, test, vi } from 'vitest';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import { usePersistenceStore } from '../stores/persistenceStore';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>(() =>
  Promise.resolve(null),
);
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { findEnabledFor, pageMenuState, projectMenuActions } = await import('./actions');

function workspace(projectHandle: string | null, activeView: string) {
  usePersistenceStore.setState({ projectHandle });
  useEditorStore.setState({
    loaded: true,
    state: { activeView, scenes: [], chapters: [] } as unknown as EditorSnapshot,
  });
}

beforeEach(() => {
  invoke.mockClear();
});

describe('Find in the menu', () => {
  test.each([
    [null, 'write', false],
    ['p', 'write', true],
    ['p', 'outline', false],
    ['p', undefined, false],
  ] as const)('project %s in view %s: enabled %s', (handle, view, enabled) => {
    expect(findEnabledFor(handle, view)).toBe(enabled);
  });

  test('"find" opens the bar without the replace row, "find_and_replace" with it', async () => {
    workspace('p', 'write');
    const actions = projectMenuActions();
    await actions.find?.();
    await actions.find_and_replace?.();
    const opens = invoke.mock.calls.filter(([command]) => command === 'findStore.open');
    expect(opens.map(([, args]) => args)).toEqual([
      { showReplace: false, defer: true },
      { showReplace: true, defer: true },
    ]);
  });

  test('the menu events do nothing outside the writing view', async () => {
    workspace('p', 'outline');
    await projectMenuActions().find?.();
    expect(invoke).not.toHaveBeenCalled();
  });

  test('the page answers its own items at once, before the host echoes them', () => {
    workspace('p', 'write');
    expect(pageMenuState()).toEqual({
      find: true,
      find_and_replace: true,
      duplicate_project: true,
    });
    workspace(null, 'write');
    expect(pageMenuState()).toEqual({
      find: false,
      find_and_replace: false,
      duplicate_project: false,
    });
  });
});
