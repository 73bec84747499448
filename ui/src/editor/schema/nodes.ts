import { attr, str } from './attr';
import { Extension, Node } from '@tiptap/core';
import Blockquote from '@tiptap/extension-blockquote';
import CodeBlock from '@tiptap/extension-code-block';
import Document from '@tiptap/extension-document';
import HardBreak from '@tiptap/extension-hard-break';
import Heading from '@tiptap/extension-heading';
import { BulletList, ListItem, ListKeymap, OrderedList } from '@tiptap/extension-list';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import { Fragment } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import {
  alignFromStyle,
  cleanUrl,
  digitsOnly,
  formatSize,
  hasClass,
  isAllowedImageSource,
  languageFromClass,
  parseLeadingInt,
  parseOrnamentSize,
  sideAlign,
  trimAscii,
  type Align,
} from './attrs';

const noRules = { addInputRules: () => [], addPasteRules: () => [] };

const alignAttribute = {
  textAlign: attr<Align>('left'),
};

const alignStyle = (align: unknown) => ({ style: `text-align: ${str(align, 'left')}` });

export const DocumentNode = Document;
export const TextNode = Text;

export const ParagraphNode = Paragraph.extend({
  addAttributes() {
    return alignAttribute;
  },
  parseHTML() {
    // The editor has three heading levels; deeper headings open as paragraphs.
    return ['p', 'h4', 'h5', 'h6'].map((tag) => ({
      tag,
      getAttrs: (element: HTMLElement) => ({
        textAlign: alignFromStyle(element.getAttribute('style')),
      }),
    }));
  },
  renderHTML({ node }) {
    return ['p', alignStyle(node.attrs.textAlign), 0];
  },
});

export const HeadingNode = Heading.extend({
  ...noRules,
  addAttributes() {
    return { level: attr(1), ...alignAttribute };
  },
  parseHTML() {
    return [1, 2, 3].map((level) => ({
      tag: `h${level}`,
      getAttrs: (element: HTMLElement) => ({
        level,
        textAlign: alignFromStyle(element.getAttribute('style')),
      }),
    }));
  },
  renderHTML({ node }) {
    return [`h${Number(node.attrs.level)}`, alignStyle(node.attrs.textAlign), 0];
  },
}).configure({ levels: [1, 2, 3] });

export const BlockquoteNode = Blockquote.extend({
  ...noRules,
  content: 'paragraph block*',
  parseHTML() {
    return [{ tag: 'blockquote' }];
  },
  renderHTML() {
    return ['blockquote', 0];
  },
});

export const BulletListNode = BulletList.extend({
  ...noRules,
  addAttributes() {
    return {};
  },
  parseHTML() {
    return [{ tag: 'ul' }];
  },
  renderHTML() {
    return ['ul', 0];
  },
});

const LIST_TYPES = new Set(['1', 'a', 'A', 'i', 'I']);

export const OrderedListNode = OrderedList.extend({
  ...noRules,
  addAttributes() {
    return { start: attr(1), type: attr(null) };
  },
  parseHTML() {
    return [
      {
        tag: 'ol',
        getAttrs: (element: HTMLElement) => {
          const start = parseLeadingInt(element.getAttribute('start') ?? '');
          const type = trimAscii(element.getAttribute('type') ?? '');
          return {
            start: start === null ? 1 : Math.min(Math.max(start, 0), 999_000_000),
            type: LIST_TYPES.has(type) ? type : null,
          };
        },
      },
    ];
  },
  renderHTML({ node }) {
    const attrs: Record<string, string> = {};
    if (node.attrs.start !== 1) attrs.start = String(node.attrs.start);
    if (node.attrs.type) attrs.type = String(node.attrs.type);
    return ['ol', attrs, 0];
  },
});

export const ListItemNode = ListItem.extend({
  parseHTML() {
    return [{ tag: 'li' }];
  },
  renderHTML() {
    return ['li', 0];
  },
});

/** The code's text as every reader sees it: line breaks kept, one final line feed dropped. */
function codeText(pre: HTMLElement): string {
  let text = '';
  const walk = (node: globalThis.Node) => {
    if (node.nodeType === 3) {
      // eslint-disable-next-line no-control-regex
      text += (node.nodeValue ?? '').replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, '');
      return;
    }
    if (node.nodeName === 'BR') text += '\n';
    node.childNodes.forEach(walk);
  };
  pre.childNodes.forEach(walk);
  return text.endsWith('\n') ? text.slice(0, -1) : text;
}

export const CodeBlockNode = CodeBlock.extend({
  ...noRules,
  addAttributes() {
    return { language: attr(null) };
  },
  parseHTML() {
    return [
      {
        tag: 'pre',
        preserveWhitespace: 'full',
        getAttrs: (element: HTMLElement) => ({
          language:
            languageFromClass(element.getAttribute('class')) ??
            languageFromClass(element.querySelector('code')?.getAttribute('class') ?? null),
        }),
        getContent: (element, schema) => {
          const text = codeText(element as HTMLElement);
          return text === '' ? Fragment.empty : Fragment.from(schema.text(text));
        },
      },
    ];
  },
  renderHTML({ node }) {
    const language = node.attrs.language as string | null;
    return ['pre', ['code', language ? { class: `language-${language}` } : {}, 0]];
  },
}).configure({ enableTabIndentation: false });

export const HardBreakNode = HardBreak.extend({
  parseHTML() {
    return [{ tag: 'br' }];
  },
  renderHTML() {
    return ['br'];
  },
});

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    ornaments: {
      insertOrnamentBlock: (attrs: { ornamentId: string; ornamentSize?: number }) => ReturnType;
      insertOrnamentInline: (attrs: { ornamentId: string; ornamentSize?: number }) => ReturnType;
    };
    contentImage: {
      insertImage: (attrs: { src: string; alt?: string }) => ReturnType;
    };
  }
}

export const ImageNode = Node.create({
  name: 'image',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return {
      src: attr(''),
      alt: attr(''),
      title: attr(null),
      width: attr(null),
      height: attr(null),
      widthPercent: attr(100),
      align: attr<Align>('center'),
    };
  },
  parseHTML() {
    return [
      {
        tag: 'img',
        getAttrs: (element: HTMLElement) => {
          const src = cleanUrl(element.getAttribute('src') ?? '') ?? '';
          if (!isAllowedImageSource(src)) return false;
          const percent = element.hasAttribute('data-width-percent')
            ? parseLeadingInt(element.getAttribute('data-width-percent') ?? '')
            : null;
          return {
            src,
            alt: element.getAttribute('alt') ?? '',
            title: element.getAttribute('title'),
            width: digitsOnly(element.getAttribute('width')),
            height: digitsOnly(element.getAttribute('height')),
            widthPercent: percent === null || percent <= 0 || percent > 100 ? 100 : percent,
            align: sideAlign(element.getAttribute('data-image-align')),
          };
        },
      },
    ];
  },
  renderHTML({ node }) {
    return ['img', imageAttributes(node.attrs)];
  },
  addCommands() {
    return {
      insertImage:
        ({ src, alt }) =>
        ({ commands }) =>
          isAllowedImageSource(src) &&
          commands.insertContent({ type: this.name, attrs: { src, alt: alt ?? '' } }),
    };
  },
});

/** An image's attributes in their written order. */
export function imageAttributes(attrs: Record<string, unknown>): Record<string, string> {
  const out: Record<string, string> = {
    src: str(attrs.src),
    alt: str(attrs.alt),
  };
  for (const name of ['title', 'width', 'height'] as const) {
    const value = attrs[name];
    if (typeof value === 'string' && value !== '') out[name] = value;
  }
  const styles: string[] = [];
  const percent = Number(attrs.widthPercent ?? 100);
  if (percent !== 100) {
    out['data-width-percent'] = String(percent);
    styles.push(`width: ${percent}%`);
  }
  if (attrs.align === 'left' || attrs.align === 'right') {
    out['data-image-align'] = attrs.align;
    styles.push(
      attrs.align === 'left'
        ? 'margin-left: 0; margin-right: auto'
        : 'margin-left: auto; margin-right: 0',
    );
  }
  if (styles.length) out.style = styles.join('; ');
  return out;
}

function ornamentAttrs(element: HTMLElement) {
  const id = trimAscii(element.getAttribute('data-ornament-id') ?? '');
  if (id === '') return false;
  return {
    ornamentId: id,
    ornamentSize: parseOrnamentSize(element.getAttribute('data-ornament-size')),
  };
}

export const OrnamentBlockNode = Node.create({
  name: 'ornamentBlock',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return {
      ornamentId: attr(''),
      ornamentSize: attr(1),
      align: attr<Align>('center'),
    };
  },
  parseHTML() {
    return [
      {
        tag: 'div',
        priority: 60,
        getAttrs: (element: HTMLElement) => {
          if (!hasClass(element, 'ornament-block')) return false;
          const attrs = ornamentAttrs(element);
          if (!attrs) return false;
          return { ...attrs, align: sideAlign(element.getAttribute('data-ornament-align')) };
        },
      },
    ];
  },
  renderHTML({ node }) {
    return ['div', ornamentBlockAttributes(node.attrs)];
  },
  addCommands() {
    return {
      insertOrnamentBlock:
        ({ ornamentId, ornamentSize }) =>
        ({ commands }) =>
          trimAscii(ornamentId) !== '' &&
          commands.insertContent({
            type: this.name,
            attrs: { ornamentId: trimAscii(ornamentId), ornamentSize: ornamentSize ?? 1 },
          }),
    };
  },
});

export function ornamentBlockAttributes(attrs: Record<string, unknown>): Record<string, string> {
  const out: Record<string, string> = {
    class: 'ornament-block',
    'data-ornament-id': str(attrs.ornamentId),
    'data-ornament-size': formatSize(Number(attrs.ornamentSize ?? 1)),
  };
  if (attrs.align === 'left' || attrs.align === 'right') out['data-ornament-align'] = attrs.align;
  return out;
}

export const OrnamentInlineNode = Node.create({
  name: 'ornamentInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return { ornamentId: attr(''), ornamentSize: attr(1) };
  },
  parseHTML() {
    return [
      {
        tag: 'span',
        priority: 60,
        getAttrs: (element: HTMLElement) =>
          hasClass(element, 'ornament-inline') ? ornamentAttrs(element) : false,
      },
    ];
  },
  renderHTML({ node }) {
    return [
      'span',
      {
        class: 'ornament-inline',
        'data-ornament-id': String(node.attrs.ornamentId),
        'data-ornament-size': formatSize(Number(node.attrs.ornamentSize)),
      },
    ];
  },
  addCommands() {
    return {
      insertOrnamentInline:
        ({ ornamentId, ornamentSize }) =>
        ({ commands }) =>
          trimAscii(ornamentId) !== '' &&
          commands.insertContent({
            type: this.name,
            attrs: { ornamentId: trimAscii(ornamentId), ornamentSize: ornamentSize ?? 1 },
          }),
    };
  },
});

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    alignment: {
      setTextAlign: (align: Align) => ReturnType;
    };
  }
}

export const Alignment = Extension.create({
  name: 'alignment',
  addCommands() {
    return {
      setTextAlign:
        (align) =>
        ({ tr, state, dispatch }) => {
          const { from, to } = state.selection;
          const edits = { changed: false };
          state.doc.nodesBetween(from, to, (node, pos) => {
            if (node.type.name !== 'paragraph' && node.type.name !== 'heading') return true;
            if (node.attrs.textAlign !== align) {
              tr.setNodeMarkup(pos, undefined, { ...node.attrs, textAlign: align });
              edits.changed = true;
            }
            return false;
          });
          if (edits.changed) dispatch?.(tr);
          return true;
        },
    };
  },
  addKeyboardShortcuts() {
    return {
      'Mod-Shift-l': () => this.editor.commands.setTextAlign('left'),
      // Mod-Shift-E is Export Book's; centring takes Mod-Shift-C.
      'Mod-Shift-c': () => this.editor.commands.setTextAlign('center'),
      // Mod-Shift-R opens the rewrite panel; aligning right takes Mod-Alt-R.
      'Mod-Alt-r': () => this.editor.commands.setTextAlign('right'),
    };
  },
});

const trailingKey = new PluginKey('trailingParagraph');

/** Keeps an empty paragraph after a last block that is not a paragraph, to type below. */
export const TrailingParagraph = Extension.create({
  name: 'trailingParagraph',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: trailingKey,
        appendTransaction: (_transactions, _old, state) => {
          const last = state.doc.lastChild;
          if (last && last.type.name === 'paragraph') return null;
          const paragraph = state.schema.nodes.paragraph;
          if (!paragraph) return null;
          return state.tr
            .insert(state.doc.content.size, paragraph.create())
            .setMeta('addToHistory', false);
        },
      }),
    ];
  },
});

export const contentNodes = [
  DocumentNode,
  TextNode,
  ParagraphNode,
  HeadingNode,
  BlockquoteNode,
  BulletListNode,
  OrderedListNode,
  ListItemNode,
  ListKeymap,
  CodeBlockNode,
  HardBreakNode,
  ImageNode,
  OrnamentBlockNode,
  OrnamentInlineNode,
  Alignment,
  TrailingParagraph,
];
