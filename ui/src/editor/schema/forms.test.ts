import { Editor } from '@tiptap/core';
import { afterAll, describe, expect, test } from 'vitest';
import forms from '../../../../tests/fixtures/editor_forms.json';
import { contentExtensions, writeContentHtml } from './index';
import { parseContent } from './load';

interface FormCase {
  name: string;
  input: string;
  expected: string;
  coreExpected?: string;
  note?: string;
}

const editor = new Editor({ extensions: contentExtensions() });
afterAll(() => editor.destroy());

const written = (html: string) => writeContentHtml(parseContent(html, editor.schema));

describe('written forms shared with the core', () => {
  test.each((forms as FormCase[]).map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const expected = c.expected;
    expect(written(c.input)).toBe(expected);
    // The written form is a fixed point: reopening what the editor wrote changes nothing.
    expect(written(expected)).toBe(expected);
  });
});

test('every document the parser builds is valid for the schema', () => {
  for (const c of forms as FormCase[]) {
    expect(() => parseContent(c.input, editor.schema).check()).not.toThrow();
  }
});
