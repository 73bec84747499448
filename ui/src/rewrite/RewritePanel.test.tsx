import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorSnapshot, RewriteStoreState } from '../bridge/types';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { RewritePanel } = await import('./RewritePanel');
const { useRewriteStore } = await import('./rewriteActions');
const { useEditorStore } = await import('../stores/editorStore');
const { useWorkspaceStore } = await import('../stores/workspaceStore');

const idle = {
  running: false,
  result: null,
  targetId: null,
  error: null,
  outdated: false,
  diff: null,
};

function storeState(over: Partial<RewriteStoreState['operations']> = {}): RewriteStoreState {
  return {
    mode: 'meaning_preserving',
    dimensions: ['voice', 'tone', 'diction', 'syntax', 'figurative_language', 'structural_style'],
    operations: { rewrite: idle, lineEdit: idle, expansion: idle, dialogue: idle, ...over },
    canUndo: false,
    canRedo: false,
    skipCostConfirm: false,
  };
}

let current: RewriteStoreState;
let keyStored = true;

beforeEach(() => {
  current = storeState();
  keyStored = true;
  useRewriteStore.setState({
    state: null,
    streamed: {},
    confirm: null,
    error: null,
    warning: null,
  });
  useEditorStore.setState({
    state: {
      activeSceneId: 's1',
      activeChapterId: 'c1',
      activeView: 'write',
    } as unknown as EditorSnapshot,
  });
  invoke.mockImplementation((command) => {
    if (command === 'aiSettings.get')
      return Promise.resolve({ provider: 'anthropic', keysStored: { anthropic: keyStored } });
    if (command === 'rewriteStore.estimate')
      return Promise.resolve({
        inputTokens: 120,
        maxOutputTokens: 8192,
        worstCaseUsd: 0.12,
        monthUsd: 0,
        monthUnpricedTokens: 0,
        monthlyLimitUsd: 10,
        cached: false,
        refusal: null,
        provider: 'anthropic',
        model: 'm',
        likelyTruncated: false,
      });
    return Promise.resolve(current);
  });
});

afterEach(() => {
  invoke.mockReset();
});

describe('RewritePanel', () => {
  it('offers no action without a key and says where to set one', async () => {
    keyStored = false;
    render(<RewritePanel />);
    await screen.findByText('Set your API key in Settings → AI');
    for (const name of ['Rewrite', 'Line Edit', 'Expand', 'Dialogue'])
      expect(screen.getByRole('button', { name })).toHaveProperty('disabled', true);
    expect(
      screen.getByText(
        'Select text in the editor to scope an action to a passage, or run on the full scene.',
      ),
    ).toBeTruthy();
    // A key saved in the settings dialog counts once it closes.
    keyStored = true;
    act(() => {
      useWorkspaceStore.setState({ dialog: 'settings' });
    });
    act(() => {
      useWorkspaceStore.setState({ dialog: null });
    });
    await waitFor(() => {
      expect(screen.getByRole('button', { name: 'Rewrite' })).toHaveProperty('disabled', false);
    });
    expect(screen.queryByText('Set your API key in Settings → AI')).toBeNull();
  });

  it('shows the active scene’s results only, with counts and the outdated note', async () => {
    current = storeState({
      rewrite: {
        ...idle,
        targetId: 's1',
        outdated: true,
        result: {
          status: 'success',
          rewrittenText: 'New text.',
          originalText: 'Old words here.',
          isSelectionScoped: false,
          selectionRange: null,
        },
        diff: {
          entries: [
            { type: 'delete', value: 'Old words here.' },
            { type: 'insert', value: 'New text.' },
          ],
          inserted: 1,
          deleted: 1,
        },
      },
      lineEdit: { ...idle, targetId: 's1', result: { status: 'clean', microEdits: [] } },
      expansion: {
        ...idle,
        targetId: 's2',
        result: {
          status: 'expanded',
          expandedText: 'Elsewhere.',
          originalText: 'x',
          isSelectionScoped: false,
          selectionRange: null,
        },
      },
    });
    render(<RewritePanel />);
    await screen.findByText('Apply Rewrite');
    expect(screen.getByTestId('rewrite-counts').textContent).toBe('+1 \u22121');
    expect(screen.getByText('Outdated')).toBeTruthy();
    expect(
      screen.getByText(
        'Scene content has changed since this Rewrite analysis. Results may no longer match the text.',
      ),
    ).toBeTruthy();
    expect(screen.getByText('Re-run Rewrite for updated results.')).toBeTruthy();
    expect(screen.getByText('No edits needed — the text is clean.')).toBeTruthy();
    // The expansion belongs to another scene.
    expect(screen.queryByText('Apply Expansion')).toBeNull();
  });

  it('a line-edit card is saved to the notebook with both sentences', async () => {
    current = storeState({
      lineEdit: {
        ...idle,
        targetId: 's1',
        result: {
          status: 'edited',
          microEdits: [
            {
              type: 'Clarity',
              originalSentence: 'He walked slow.',
              editedSentence: 'He walked slowly.',
              rationale: 'Adverb form.',
            },
          ],
        },
      },
    });
    render(<RewritePanel />);
    fireEvent.click(await screen.findByRole('button', { name: 'Save to Notebook' }));
    await waitFor(() => {
      expect(
        invoke.mock.calls.find((c) => c[0] === 'notebookStore.setAddToNotebookText')?.[1],
      ).toEqual({
        text: '[Line Edit · Clarity] He walked slow. → He walked slowly. (Adverb form.)',
      });
    });
  });

  it('asks before sending and remembers "Don\'t show this again"', async () => {
    render(<RewritePanel />);
    const rewrite = await screen.findByRole('button', { name: 'Rewrite' });
    await waitFor(() => {
      expect(rewrite).toHaveProperty('disabled', false);
    });
    fireEvent.click(rewrite);
    await screen.findByText(
      'This action will use AI tokens, which may incur costs based on your API provider.',
    );
    expect(invoke.mock.calls.map((c) => c[0])).not.toContain('rewriteStore.start');
    fireEvent.click(screen.getByLabelText("Don't show this again for this project"));
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await waitFor(() => {
      expect(invoke.mock.calls.map((c) => c[0])).toContain('rewriteStore.start');
    });
    const names = invoke.mock.calls.map((c) => c[0]);
    expect(names.indexOf('rewriteStore.setSkipCostConfirm')).toBeLessThan(
      names.indexOf('rewriteStore.start'),
    );
    expect(invoke.mock.calls.find((c) => c[0] === 'rewriteStore.start')?.[1]).toEqual({
      operation: 'rewrite',
      targetId: 's1',
    });
  });

  it('shows what runs with one Cancel that stops them all', async () => {
    current = storeState({
      rewrite: { ...idle, running: true, targetId: 's1' },
      dialogue: { ...idle, running: true, targetId: 'c1' },
    });
    render(<RewritePanel />);
    await screen.findByText('Rewriting scene…');
    expect(screen.getByText('Analyzing dialogue…')).toBeTruthy();
    act(() => {
      fireEvent.click(screen.getAllByRole('button', { name: 'Cancel' })[0]!);
    });
    await waitFor(() => {
      expect(invoke.mock.calls.map((c) => c[0])).toContain('rewriteStore.cancel');
    });
  });
});
