import { Extension, textInputRule, type InputRule } from '@tiptap/core';

/*
 * The typing transformations. They run on typed text only (input rules never see a paste),
 * and Backspace right after one undoes it (the rich-text component's undoInputRule).
 * Fractions are deliberately left alone.
 */

// Whitespace, brackets and opening quotes open a quotation; so does the start of the block.
const OPENS_DOUBLE = `[\\s{[(<'\\u2018\\u201c]`;
const OPENS_SINGLE = `[\\s{[(<"\\u2018\\u201c]`;

export const typingRules: { find: RegExp; replace: string }[] = [
  { find: /--$/, replace: '\u2014' },
  { find: /\.\.\.$/, replace: '\u2026' },
  { find: new RegExp(`(?:^|${OPENS_DOUBLE})(")$`), replace: '\u201c' },
  { find: /"$/, replace: '\u201d' },
  { find: new RegExp(`(?:^|${OPENS_SINGLE})(')$`), replace: '\u2018' },
  { find: /'$/, replace: '\u2019' },
  { find: /<-$/, replace: '\u2190' },
  { find: /->$/, replace: '\u2192' },
  { find: /\(c\)$/, replace: '\u00a9' },
  { find: /\(r\)$/, replace: '\u00ae' },
  { find: /\(tm\)$/, replace: '\u2122' },
  { find: /\(sm\)$/, replace: '\u2120' },
  { find: /\+\/-$/, replace: '\u00b1' },
  { find: /!=$/, replace: '\u2260' },
  { find: /<<$/, replace: '\u00ab' },
  { find: />>$/, replace: '\u00bb' },
  { find: /\d ?([*x]) ?\d$/, replace: '\u00d7' },
  { find: /\^2$/, replace: '\u00b2' },
  { find: /\^3$/, replace: '\u00b3' },
];

export const Typography = Extension.create({
  name: 'folioTypography',
  addInputRules(): InputRule[] {
    return typingRules.map((rule) => textInputRule(rule));
  },
});
