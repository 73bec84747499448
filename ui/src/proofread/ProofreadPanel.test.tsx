import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ProofreadFinding } from '../bridge/types';
import { EMPTY_SELECTION, useEditorHandle } from '../editor/handle';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';

const invoke = vi.fn<(...args: unknown[]) => Promise<unknown>>(() => Promise.resolve(null));
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (...args: unknown[]) => invoke(...args),
}));

const { ProofreadPanel } = await import('./ProofreadPanel');
const { EMPTY_PROOFREAD, useProofreadStore } = await import('./proofreadStore');

function finding(id: string, over: Partial<ProofreadFinding> = {}): ProofreadFinding {
  return {
    id,
    layer: 'grammar',
    category: 'indefinite-article',
    severity: 'warning',
    message: 'Use "an" instead of "a" before "apple"',
    details: null,
    span: 'a',
    rangeStart: 11,
    rangeEnd: 12,
    blockRange: { block: 0, start: 11, end: 12 },
    replacement: 'an',
    replacements: ['an'],
    rule: 'grammar:a-an',
    confidence: 0.85,
    ...over,
  };
}

const scene = (activeSceneId: string | null) =>
  useEditorStore.setState({
    loaded: true,
    state: { activeView: 'write', activeSceneId } as unknown as EditorSnapshot,
  });

beforeEach(() => {
  invoke.mockClear();
  scene('s1');
});
afterEach(() => {
  useEditorStore.setState({ loaded: false, state: null });
  useProofreadStore.setState(EMPTY_PROOFREAD);
  useEditorHandle.setState({ activeSelection: EMPTY_SELECTION });
});

describe('the proofread panel', () => {
  test('without a scene it says to select one', () => {
    scene(null);
    render(<ProofreadPanel />);
    expect(screen.getByText('Select a scene to view proofread suggestions.')).toBeTruthy();
  });

  test('no findings: "Clean copy" with its sentence', () => {
    render(<ProofreadPanel />);
    expect(screen.getByText('No issues found')).toBeTruthy();
    expect(screen.getByText('Clean copy')).toBeTruthy();
    expect(
      screen.getByText('No grammar or style issues detected. Your prose is reading smoothly.'),
    ).toBeTruthy();
  });

  test('cards by severity with their texts, buttons and the hidden categories', () => {
    useProofreadStore.setState({
      allIssues: [
        finding('pr-1'),
        finding('pr-2', {
          layer: 'spelling',
          category: 'spelling',
          severity: 'error',
          message: '"teh" may be misspelled',
          span: 'teh',
          replacement: null,
          replacements: [],
          rule: 'spelling:teh',
        }),
      ],
      disabledCategories: ['quotes'],
    });
    render(<ProofreadPanel />);
    expect(screen.getByRole('status').textContent).toBe(
      '2 issues found · 1 category hidden in Settings › AI',
    );
    const cards = document.querySelectorAll('[data-proofread-card]');
    // Errors come first.
    expect([...cards].map((c) => c.getAttribute('data-proofread-card'))).toEqual(['pr-2', 'pr-1']);
    const article = within(cards[1] as HTMLElement);
    expect(article.getByText('Article Usage')).toBeTruthy();
    expect(article.getByText('Grammar')).toBeTruthy();
    expect(article.getByTitle('Warnings')).toBeTruthy();
    expect(article.getByText('→ an')).toBeTruthy();
    expect(article.getByRole('button', { name: 'Fix' }).getAttribute('title')).toBe('Apply fix');
    expect(
      article.getByRole('button', {
        name: '[Proofread · Article Usage] Use "an" instead of "a" before "apple" — "a"',
      }),
    ).toBeTruthy();
    // A spelling finding has no fix.
    expect(within(cards[0] as HTMLElement).queryByRole('button', { name: 'Fix' })).toBeNull();
    expect(within(cards[0] as HTMLElement).getByTitle('Errors')).toBeTruthy();

    fireEvent.click(article.getByRole('button', { name: 'Ignore this rule' }));
    expect(invoke).toHaveBeenCalledWith('proofreadStore.ignoreRule', { rule: 'grammar:a-an' });
    fireEvent.click(article.getByRole('button', { name: 'Dismiss' }));
    expect(invoke).toHaveBeenCalledWith('proofreadStore.dismiss', { id: 'pr-1' });
  });

  test('with a selection only findings inside it are listed', () => {
    useProofreadStore.setState({
      allIssues: [
        finding('pr-1'),
        finding('pr-2', { span: 'the the', category: 'repeated-words' }),
      ],
    });
    useEditorHandle.setState({
      activeSelection: {
        selectionText: 'bought a apple',
        selectionRange: null,
        wordCount: 3,
        sceneId: 's1',
      },
    });
    const { rerender } = render(<ProofreadPanel />);
    expect(
      screen.getByText('3 words selected — showing issues within selection only.'),
    ).toBeTruthy();
    expect(document.querySelectorAll('[data-proofread-card]')).toHaveLength(1);
    useEditorHandle.setState({
      activeSelection: {
        selectionText: 'quiet',
        selectionRange: null,
        wordCount: 1,
        sceneId: 's1',
      },
    });
    rerender(<ProofreadPanel />);
    expect(screen.getByText('Clean selection')).toBeTruthy();
    expect(screen.getByText('No issues found in the selected passage.')).toBeTruthy();
  });
});
