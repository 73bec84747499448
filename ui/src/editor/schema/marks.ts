import { attr } from './attr';
import { Mark, mergeAttributes } from '@tiptap/core';
import Bold from '@tiptap/extension-bold';
import Code from '@tiptap/extension-code';
import Italic from '@tiptap/extension-italic';
import Link from '@tiptap/extension-link';
import Strike from '@tiptap/extension-strike';
import Underline from '@tiptap/extension-underline';
import {
  cleanUrl,
  firstFontFamily,
  forEachDeclaration,
  isAllowedLinkTarget,
  isSafeCommentId,
  isSafeFontFamily,
  parseLeadingInt,
  trimAscii,
} from './attrs';

/*
 * Marks nest in schema order, which the priorities below fix: link, comment, font family, bold,
 * italic, underline, strike, code (outermost first). The core's writer nests them the same
 * way, so both write one canonical form.
 */

const noRules = { addInputRules: () => [], addPasteRules: () => [] };

function isBoldWeight(value: string): boolean {
  const v = value.toLowerCase();
  return v === 'bold' || v === 'bolder' || (parseLeadingInt(v) ?? 0) >= 600;
}

function isPlainWeight(value: string): boolean {
  const v = value.toLowerCase();
  const weight = parseLeadingInt(v) ?? 0;
  return v === 'normal' || v === 'lighter' || (weight > 0 && weight < 600);
}

const hasDecoration = (word: string) => (value: string) =>
  value.toLowerCase().includes(word) ? null : false;

export const LinkMark = Link.extend({
  priority: 1000,
  addAttributes() {
    return { href: attr(null), title: attr(null) };
  },
  parseHTML() {
    return [
      {
        tag: 'a[href]',
        getAttrs: (element) => {
          const href = cleanUrl(element.getAttribute('href') ?? '');
          if (href === null || !isAllowedLinkTarget(href)) return false;
          return { href, title: element.getAttribute('title') || null };
        },
      },
    ];
  },
  renderHTML({ mark }) {
    const attrs: Record<string, string> = {
      href: String(mark.attrs.href ?? ''),
      target: '_blank',
      rel: 'noopener noreferrer nofollow',
    };
    if (mark.attrs.title) attrs.title = String(mark.attrs.title);
    return ['a', attrs, 0];
  },
}).configure({
  openOnClick: false,
  autolink: true,
  linkOnPaste: true,
  defaultProtocol: 'https',
  isAllowedUri: (url) => isAllowedLinkTarget(url),
});

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    comment: {
      setComment: (commentId: string) => ReturnType;
      unsetComment: () => ReturnType;
    };
    fontFamilyMark: {
      setFontFamily: (family: string) => ReturnType;
      unsetFontFamily: () => ReturnType;
    };
  }
}

/*
 * One comment per run: a comment laid over part of another's passage takes that part, so the
 * note a run belongs to is never ambiguous (the core's content tree keeps one mark per type).
 */
export const CommentMark = Mark.create({
  name: 'comment',
  priority: 990,
  inclusive: false,
  addAttributes() {
    return { commentId: attr(null) };
  },
  parseHTML() {
    return [
      {
        tag: 'span[data-comment-id]',
        consuming: false,
        getAttrs: (element) => {
          const id = trimAscii(element.getAttribute('data-comment-id') ?? '');
          return isSafeCommentId(id) ? { commentId: id } : false;
        },
      },
    ];
  },
  renderHTML({ mark }) {
    return [
      'span',
      { 'data-comment-id': String(mark.attrs.commentId), class: 'comment-highlight' },
      0,
    ];
  },
  addCommands() {
    return {
      setComment:
        (commentId) =>
        ({ commands }) =>
          isSafeCommentId(commentId) && commands.setMark(this.name, { commentId }),
      unsetComment:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name, { extendEmptyMarkRange: true }),
    };
  },
});

export const FontFamilyMark = Mark.create({
  name: 'fontFamily',
  priority: 980,
  addAttributes() {
    return { fontFamily: attr(null) };
  },
  parseHTML() {
    return [
      {
        tag: 'span',
        consuming: false,
        getAttrs: (element) => {
          let family = trimAscii(element.getAttribute('data-font-family') ?? '');
          const style = element.getAttribute('style');
          if (family === '' && style) {
            forEachDeclaration(style, (property, value) => {
              if (property === 'font-family' && family === '') family = firstFontFamily(value);
            });
          }
          return isSafeFontFamily(family) ? { fontFamily: family } : false;
        },
      },
    ];
  },
  renderHTML({ mark }) {
    const family = String(mark.attrs.fontFamily);
    return ['span', { 'data-font-family': family, style: `font-family: ${family}` }, 0];
  },
  addCommands() {
    return {
      setFontFamily:
        (family) =>
        ({ commands }) =>
          isSafeFontFamily(family) && commands.setMark(this.name, { fontFamily: family }),
      unsetFontFamily:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name, { extendEmptyMarkRange: true }),
    };
  },
});

export const BoldMark = Bold.extend({
  priority: 970,
  ...noRules,
  parseHTML() {
    return [
      { tag: 'strong' },
      { tag: 'b' },
      { style: 'font-weight', getAttrs: (value) => (isBoldWeight(value) ? null : false) },
      {
        style: 'font-weight',
        clearMark: (mark) => mark.type.name === this.name,
        getAttrs: (value) => (isPlainWeight(value) ? null : false),
      },
    ];
  },
  renderHTML() {
    return ['strong', 0];
  },
});

export const ItalicMark = Italic.extend({
  priority: 960,
  ...noRules,
  parseHTML() {
    return [
      { tag: 'em' },
      { tag: 'i' },
      {
        style: 'font-style',
        getAttrs: (value) => (/^(italic|oblique)/i.test(value) ? null : false),
      },
      {
        style: 'font-style',
        clearMark: (mark) => mark.type.name === this.name,
        getAttrs: (value) => (value.toLowerCase() === 'normal' ? null : false),
      },
    ];
  },
  renderHTML() {
    return ['em', 0];
  },
});

export const UnderlineMark = Underline.extend({
  priority: 950,
  ...noRules,
  parseHTML() {
    return [
      { tag: 'u' },
      { style: 'text-decoration', consuming: false, getAttrs: hasDecoration('underline') },
      { style: 'text-decoration-line', consuming: false, getAttrs: hasDecoration('underline') },
    ];
  },
  renderHTML() {
    return ['u', 0];
  },
});

export const StrikeMark = Strike.extend({
  priority: 940,
  ...noRules,
  parseHTML() {
    return [
      { tag: 's' },
      { tag: 'del' },
      { tag: 'strike' },
      { style: 'text-decoration', getAttrs: hasDecoration('line-through') },
      { style: 'text-decoration-line', getAttrs: hasDecoration('line-through') },
    ];
  },
  renderHTML() {
    return ['s', 0];
  },
  // Mod-Shift-S belongs to the snapshot panel; the labels show this binding.
  addKeyboardShortcuts() {
    return { 'Mod-Shift-x': () => this.editor.commands.toggleStrike() };
  },
});

export const CodeMark = Code.extend({
  priority: 930,
  // Inline code may carry other marks, as it can everywhere else the content is read.
  excludes: '',
  ...noRules,
  parseHTML() {
    return [{ tag: 'code' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['code', mergeAttributes({}, HTMLAttributes), 0];
  },
});

export const contentMarks = [
  LinkMark,
  CommentMark,
  FontFamilyMark,
  BoldMark,
  ItalicMark,
  UnderlineMark,
  StrikeMark,
  CodeMark,
];
