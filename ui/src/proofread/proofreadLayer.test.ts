import { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { afterEach, describe, expect, test } from 'vitest';
import type { ProofreadFinding } from '../bridge/types';
import { contentExtensions } from '../editor/schema';
import {
  applyFixes,
  blockTexts,
  ProofreadLayer,
  resolveFinding,
  setProofreadLayerSource,
  showProofreadMarkers,
} from './proofreadLayer';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) editor.destroy();
  editors = [];
  setProofreadLayerSource(() => []);
});

function makeEditor(html: string): Editor {
  const editor = new Editor({
    extensions: [...contentExtensions(), ProofreadLayer],
    content: html,
  });
  editors.push(editor);
  return editor;
}

function finding(over: Partial<ProofreadFinding>): ProofreadFinding {
  return {
    id: 'pr-1',
    layer: 'grammar',
    category: 'indefinite-article',
    severity: 'warning',
    message: 'Use "an" instead of "a" before "apple"',
    details: null,
    span: 'a',
    rangeStart: null,
    rangeEnd: null,
    blockRange: null,
    replacement: 'an',
    replacements: ['an'],
    rule: 'grammar:a-an',
    confidence: 0.85,
    ...over,
  };
}

const text = (editor: Editor) =>
  editor.state.doc.textBetween(0, editor.state.doc.content.size, '|');

describe('the proofreading layer', () => {
  test('block texts keep a hard break and an atom as one unit each, as positions do', () => {
    const editor = makeEditor('<p>One<br>two</p><ul><li><p>Three</p></li></ul>');
    expect(blockTexts(editor.state.doc)).toEqual(['One\ntwo', 'Three']);
  });

  test('a finding resolves by its block range, else by its span, exactly then ignoring case', () => {
    const editor = makeEditor('<p>First line.</p><p>She bought a apple.</p>');
    const at = resolveFinding(
      editor.state.doc,
      finding({ blockRange: { block: 1, start: 11, end: 12 } }),
    );
    expect(at && editor.state.doc.textBetween(at.from, at.to)).toBe('a');
    // Offsets that no longer hold the span fall back to searching for it.
    const moved = resolveFinding(
      editor.state.doc,
      finding({ span: 'bought', blockRange: { block: 0, start: 0, end: 6 } }),
    );
    expect(moved && editor.state.doc.textBetween(moved.from, moved.to)).toBe('bought');
    const anyCase = resolveFinding(editor.state.doc, finding({ span: 'SHE BOUGHT' }));
    expect(anyCase && editor.state.doc.textBetween(anyCase.from, anyCase.to)).toBe('She bought');
    expect(resolveFinding(editor.state.doc, finding({ span: 'pear' }))).toBeNull();
  });

  test('markers carry the severity class and "Category: message"; one per range', () => {
    const editor = makeEditor('<p>She bought a apple.</p>');
    const f = finding({ blockRange: { block: 0, start: 11, end: 12 } });
    showProofreadMarkers(editor, [f, { ...f, id: 'pr-2' }]);
    const marks = editor.view.dom.querySelectorAll('.proofread-marker');
    expect(marks).toHaveLength(1);
    expect(marks[0]?.classList.contains('proofread-marker-warning')).toBe(true);
    expect(marks[0]?.getAttribute('title')).toBe(
      'Article Usage: Use "an" instead of "a" before "apple"',
    );
    showProofreadMarkers(editor, []);
    expect(editor.view.dom.querySelectorAll('.proofread-marker')).toHaveLength(0);
  });

  test('several fixes apply as one undoable edit, last position first', () => {
    const editor = makeEditor('<p>She bought a apple and a egg.</p><p>It was the the end.</p>');
    const applied = applyFixes(editor, [
      finding({ id: 'pr-a', blockRange: { block: 0, start: 11, end: 12 } }),
      finding({ id: 'pr-b', blockRange: { block: 0, start: 23, end: 24 } }),
      finding({
        id: 'pr-c',
        category: 'repeated-words',
        span: 'the the',
        replacement: 'the',
        replacements: ['the'],
        blockRange: { block: 1, start: 7, end: 14 },
      }),
    ]);
    expect(applied.sort()).toEqual(['pr-a', 'pr-b', 'pr-c']);
    expect(text(editor)).toBe('She bought an apple and an egg.|It was the end.');
    undo(editor.state, editor.view.dispatch);
    expect(text(editor)).toBe('She bought a apple and a egg.|It was the the end.');
  });

  test('a fix whose span was edited does nothing', () => {
    const editor = makeEditor('<p>She bought a apple.</p>');
    const f = finding({ blockRange: { block: 0, start: 11, end: 12 } });
    showProofreadMarkers(editor, [f]);
    // The author rewrote the passage: the article is gone.
    editor.view.dispatch(editor.state.tr.insertText('the', 12, 13));
    expect(text(editor)).toBe('She bought the apple.');
    expect(applyFixes(editor, [f])).toEqual([]);
    expect(text(editor)).toBe('She bought the apple.');
    // A finding without a replacement is never applied.
    expect(
      applyFixes(editor, [finding({ span: 'apple', replacement: null, replacements: [] })]),
    ).toEqual([]);
  });

  test('a fix follows its marker when text was typed before it', () => {
    const editor = makeEditor('<p>She bought a apple.</p>');
    const f = finding({ blockRange: { block: 0, start: 11, end: 12 } });
    showProofreadMarkers(editor, [f]);
    editor.view.dispatch(editor.state.tr.insertText('Then ', 1));
    expect(applyFixes(editor, [f])).toEqual(['pr-1']);
    expect(text(editor)).toBe('Then She bought an apple.');
  });
});
