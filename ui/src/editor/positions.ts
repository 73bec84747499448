import type { Node as PMNode } from '@tiptap/pm/model';

/** All text characters of the document in order, with nothing between blocks. */
export function getDocPlainText(doc: PMNode): string {
  let text = '';
  doc.descendants((node) => {
    if (node.isText) text += node.text ?? '';
    return true;
  });
  return text;
}

/**
 * The position of the character at `offset` in getDocPlainText(doc), or null when the offset
 * is negative or at or beyond the end of the text.
 */
export function textOffsetToDocPos(doc: PMNode, offset: number): number | null {
  if (!Number.isInteger(offset) || offset < 0) return null;
  let seen = 0;
  let found: number | null = null;
  doc.descendants((node, pos) => {
    if (found !== null) return false;
    if (!node.isText) return true;
    const length = node.text?.length ?? 0;
    if (offset < seen + length) found = pos + (offset - seen);
    seen += length;
    return false;
  });
  return found;
}

const SINGLE_QUOTES = /[\u2018\u2019\u201a\u201b]/g;
const DOUBLE_QUOTES = /[\u201c\u201d\u201e\u201f]/g;
const DASHES = /[\u2012-\u2015]/g;

export function normalizeTypography(text: string): string {
  return text
    .replace(SINGLE_QUOTES, "'")
    .replace(DOUBLE_QUOTES, '"')
    .replace(DASHES, '-')
    .replace(/\u2026/g, '...');
}

export function normalizeForComparison(a: string, b: string): boolean {
  return normalizeTypography(a).toLowerCase() === normalizeTypography(b).toLowerCase();
}

export interface DocRange {
  from: number;
  to: number;
}

/**
 * The document's text with one virtual newline between consecutive text blocks, and for each
 * character its position (null for the virtual newlines).
 */
function textWithPositions(doc: PMNode): { text: string; positions: (number | null)[] } {
  let text = '';
  const positions: (number | null)[] = [];
  let blocks = 0;
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    if (blocks++ > 0) {
      text += '\n';
      positions.push(null);
    }
    node.forEach((child, offset) => {
      if (!child.isText) return;
      const start = pos + 1 + offset;
      const value = child.text ?? '';
      for (let i = 0; i < value.length; i++) positions.push(start + i);
      text += value;
    });
    return false;
  });
  return { text, positions };
}

/**
 * Positions indexed like the normalised text: an ellipsis becomes three full stops, each
 * mapped to the ellipsis, so a hit after an ellipsis still lands on its own characters.
 */
function normalizedPositions(text: string, positions: (number | null)[]) {
  const out: (number | null)[] = [];
  for (let i = 0; i < text.length; i++) {
    const position = positions[i] ?? null;
    out.push(position);
    if (text[i] === '\u2026') out.push(position, position);
  }
  return out;
}

function rangeAt(positions: (number | null)[], index: number, length: number): DocRange | null {
  let from: number | null = null;
  let last: number | null = null;
  for (let i = index; i < index + length && i < positions.length; i++) {
    const position = positions[i] ?? null;
    if (position === null) continue;
    if (from === null) from = position;
    last = position;
  }
  return from === null || last === null ? null : { from, to: last + 1 };
}

/**
 * The first occurrence of `span` in the document, allowing it to cross text blocks at a
 * newline; tried exactly, then ignoring case when asked, then with typographic quotes, dashes
 * and ellipses made plain.
 */
export function findSpanInDoc(doc: PMNode, span: string, caseInsensitive = false): DocRange | null {
  if (span === '') return null;
  const { text, positions } = textWithPositions(doc);
  const attempt = (haystack: string, needle: string, map: (number | null)[]) => {
    const index = haystack.indexOf(needle);
    return index < 0 ? null : rangeAt(map, index, needle.length);
  };
  const passes: (() => DocRange | null)[] = [() => attempt(text, span, positions)];
  if (caseInsensitive) {
    passes.push(() => attempt(text.toLowerCase(), span.toLowerCase(), positions));
  }
  const normalText = normalizeTypography(text);
  const normalSpan = normalizeTypography(span);
  if (normalText !== text || normalSpan !== span) {
    const map = normalizedPositions(text, positions);
    passes.push(() => attempt(normalText, normalSpan, map));
    if (caseInsensitive) {
      passes.push(() => attempt(normalText.toLowerCase(), normalSpan.toLowerCase(), map));
    }
  }
  for (const pass of passes) {
    const found = pass();
    if (found) return found;
  }
  return null;
}
