import { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { SpellCheckState, SpellFinding, SpellParagraph } from '../bridge/types';

const calls = vi.hoisted(() => ({
  checks: [] as SpellParagraph[][],
  clears: 0,
}));

vi.mock('../bridge/spelling', () => ({
  initSpellWorker: () => Promise.resolve(),
  clearSpelling: () => {
    calls.clears += 1;
    return Promise.resolve();
  },
  checkParagraphs: (paragraphs: SpellParagraph[]) => {
    calls.checks.push(paragraphs);
    return Promise.resolve();
  },
  getSuggestions: () => Promise.resolve([]),
  addToPersonalDictionary: () => Promise.resolve(),
  ignoreAll: () => Promise.resolve(),
  toggleSpellCheck: () => Promise.resolve(true),
}));

import { contentExtensions } from './schema';
import {
  buildSpelling,
  CHECK_DELAY_MS,
  replaceWord,
  spellingMarkAt,
  SpellingLayer,
  spellingMarks,
  spellParagraphs,
} from './spelling';
import { blockTexts } from '../proofread/proofreadLayer';
import { useSpellingStore } from './spellingStore';

function stateWith(findings: SpellFinding[], changes: Partial<SpellCheckState> = {}) {
  return {
    enabled: true,
    ready: true,
    misspelledWords: { '0': findings },
    misspelledTotal: findings.length,
    ignoredWords: [],
    personalDictionaryCount: 0,
    _version: 1,
    ...changes,
  } satisfies SpellCheckState;
}

let editors: Editor[] = [];
beforeEach(() => {
  vi.useFakeTimers();
  calls.checks = [];
  calls.clears = 0;
  useSpellingStore.setState({ state: null });
});
afterEach(() => {
  for (const editor of editors) editor.destroy();
  editors = [];
  vi.useRealTimers();
});

function makeEditor(html: string): Editor {
  const editor = new Editor({ extensions: [...contentExtensions(), SpellingLayer], content: html });
  editors.push(editor);
  return editor;
}

const marked = (editor: Editor) =>
  Array.from(editor.view.dom.querySelectorAll('.spelling-marker'), (el) => [
    el.textContent,
    el.getAttribute('data-spelling-word'),
  ]);

/** Where the checker would report `word` in the paragraphs the layer sends. */
function findingFor(paragraphs: SpellParagraph[], word: string): SpellFinding {
  for (const p of paragraphs) {
    const at = p.text.indexOf(word);
    if (at >= 0) return { word, from: p.startPos + at, to: p.startPos + at + word.length };
  }
  throw new Error(`no ${word}`);
}

async function publish(state: SpellCheckState) {
  useSpellingStore.setState({ state });
  await vi.advanceTimersByTimeAsync(0);
}

describe('paragraphs sent to the checker', () => {
  test('offsets in the sent text land on the word in the document', () => {
    const editor = makeEditor(
      '<p>Hi 😀 teh</p><ul><li><p>a<br>wrod here</p></li></ul><blockquote><p>“Qwzx,” she said.</p></blockquote>',
    );
    const paragraphs = spellParagraphs(editor.state.doc);
    for (const word of ['teh', 'wrod', 'Qwzx']) {
      const f = findingFor(paragraphs, word);
      expect(editor.state.doc.textBetween(f.from, f.to)).toBe(word);
    }
    // Keys are the blocks' positions: every block is sent, so the core can drop moved keys.
    expect(paragraphs.map((p) => p.key)).toEqual(paragraphs.map((p) => p.startPos - 1));
  });
});

describe('marks for the proofreading panel', () => {
  test('each mark names its block and offset in the text the panel reads', () => {
    const editor = makeEditor(
      '<p>Hi 😀 teh</p><ul><li><p>a<br>wrod here</p></li></ul><blockquote><p>“Qwzx,” she said.</p></blockquote>',
    );
    const doc = editor.state.doc;
    const paragraphs = spellParagraphs(doc);
    const findings = ['teh', 'wrod', 'Qwzx'].map((w) => findingFor(paragraphs, w));
    const marks = spellingMarks(doc, stateWith(findings, { ignoredWords: [] }));
    const texts = blockTexts(doc);
    expect(marks.map((m) => m.block)).toEqual([0, 1, 2]);
    for (const m of marks)
      expect(texts[m.block]?.slice(m.offset, m.offset + m.length)).toBe(m.word);
    // An ignored word and a finding whose text changed are not listed, as they are not drawn.
    const stale = { word: 'here', from: findings[0]!.from, to: findings[0]!.to };
    expect(
      spellingMarks(doc, stateWith([...findings, stale], { ignoredWords: ['wrod'] })).map(
        (m) => m.word,
      ),
    ).toEqual(['teh', 'Qwzx']);
  });
});

describe('the spelling layer', () => {
  test('draws a marker per finding and leaves out what no longer fits', () => {
    const editor = makeEditor('<p>The teh cat and wrod and Xyz.</p>');
    const paragraphs = spellParagraphs(editor.state.doc);
    const teh = findingFor(paragraphs, 'teh');
    const wrod = findingFor(paragraphs, 'wrod');
    const state = stateWith([
      teh,
      wrod,
      { word: 'gone', from: wrod.from, to: wrod.to }, // text no longer the word
      { word: 'empty', from: 3, to: 3 },
      { word: 'far', from: 900, to: 903 },
      findingFor(paragraphs, 'Xyz'),
    ]);
    const doc = editor.state.doc;
    const count = (s: SpellCheckState) => buildSpelling(doc, s).find().length;
    expect(count(state)).toBe(3);
    expect(count({ ...state, ignoredWords: ['xyz'] })).toBe(2);
    expect(count({ ...state, enabled: false })).toBe(0);
    expect(count({ ...state, ready: false })).toBe(0);
  });

  test('a new result redraws; typing moves marks and drops one whose word changed', async () => {
    const editor = makeEditor('<p>The teh cat and wrod.</p>');
    const paragraphs = spellParagraphs(editor.state.doc);
    await publish(stateWith([findingFor(paragraphs, 'teh'), findingFor(paragraphs, 'wrod')]));
    expect(marked(editor)).toEqual([
      ['teh', 'teh'],
      ['wrod', 'wrod'],
    ]);
    // Typing before both marks moves them.
    editor.commands.insertContentAt(1, 'So ');
    expect(marked(editor)).toEqual([
      ['teh', 'teh'],
      ['wrod', 'wrod'],
    ]);
    // Deleting the last letter of a marked word removes its mark at once.
    const wrodEnd = editor.state.doc.textContent.indexOf('wrod') + 1 + 4;
    editor.view.dispatch(editor.state.tr.delete(wrodEnd - 1, wrodEnd));
    expect(marked(editor)).toEqual([['teh', 'teh']]);
    // Only a change of the results rebuilds: the same version leaves the mapped marks alone.
    await publish(stateWith([findingFor(paragraphs, 'teh'), findingFor(paragraphs, 'wrod')]));
    expect(marked(editor)).toEqual([['teh', 'teh']]);
  });

  test('blocks go to the checker once typing pauses for 400 ms', async () => {
    const editor = makeEditor('<p>The cat.</p>');
    await publish(stateWith([]));
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS);
    const before = calls.checks.length;
    expect(before).toBeGreaterThan(0);
    editor.commands.insertContentAt(2, 'x');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS - 100);
    editor.commands.insertContentAt(2, 'y');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS - 1);
    expect(calls.checks.length).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.checks.length).toBe(before + 1);
    expect(calls.checks.at(-1)?.[0]?.text).toBe('Tyxhe cat.');
  });

  test('nothing is sent while checking is off', async () => {
    const editor = makeEditor('<p>The cat.</p>');
    await publish(stateWith([], { enabled: false }));
    editor.commands.insertContentAt(2, 'x');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS * 2);
    expect(calls.checks).toEqual([]);
  });

  test('a replacement is one undoable edit', async () => {
    const editor = makeEditor('<p>The teh cat.</p>');
    const f = findingFor(spellParagraphs(editor.state.doc), 'teh');
    await publish(stateWith([f]));
    expect(spellingMarkAt(editor.state, f.from + 1)?.word).toBe('teh');
    replaceWord(editor, f.from, f.to, 'the');
    expect(editor.state.doc.textContent).toBe('The the cat.');
    expect(marked(editor)).toEqual([]);
    undo(editor.state, editor.view.dispatch);
    expect(editor.state.doc.textContent).toBe('The teh cat.');
  });
});
