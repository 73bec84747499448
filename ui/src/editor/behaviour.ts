import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { isExternalUrl, openExternal } from '../bridge/commands';
import { ImageNode, OrnamentBlockNode, OrnamentInlineNode } from './schema/nodes';
import { ReactNodeViewRenderer } from '@tiptap/react';
import { OrnamentNodeView } from './ornamentView';
import { imageView } from './views';

const PLAIN_AFTER_ENTER = new Set(['bold', 'italic', 'underline', 'strike']);

/** Enter starts a paragraph without the previous one's bold, italic, underline or strike. */
export const PlainEnter = Extension.create({
  name: 'plainEnter',
  priority: 1000,
  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => {
        const handled = editor.commands.first(({ commands }) => [
          () => commands.newlineInCode(),
          () => commands.splitListItem('listItem'),
          () => commands.createParagraphNear(),
          () => commands.liftEmptyBlock(),
          () => commands.splitBlock(),
        ]);
        if (!handled) return false;
        const { state } = editor;
        const marks = state.storedMarks ?? state.selection.$from.marks();
        const kept = marks.filter((mark) => !PLAIN_AFTER_ENTER.has(mark.type.name));
        if (kept.length !== marks.length) editor.view.dispatch(state.tr.setStoredMarks(kept));
        return true;
      },
    };
  },
});

/** Links in content never navigate the page; with Mod held, web and mail links open outside. */
export const LinkClicks = Extension.create({
  name: 'linkClicks',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('linkClicks'),
        props: {
          handleDOMEvents: {
            click: (_view, event) => {
              const target = event.target instanceof Element ? event.target : null;
              const anchor = target?.closest('a[href]');
              if (!anchor) return false;
              event.preventDefault();
              const href = anchor.getAttribute('href') ?? '';
              if ((event.metaKey || event.ctrlKey) && isExternalUrl(href)) {
                openExternal(href).catch((error: unknown) => {
                  console.error('[editor] Opening the link failed:', error);
                });
              }
              return true;
            },
          },
        },
      }),
    ];
  },
});

/** "Begin writing..." in an empty document. */
export const Placeholder = Extension.create({
  name: 'placeholder',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('placeholder'),
        props: {
          decorations: (state) => {
            const { doc } = state;
            const first = doc.firstChild;
            if (doc.childCount !== 1 || !first?.isTextblock || first.content.size > 0) return null;
            return DecorationSet.create(doc, [
              Decoration.node(0, first.nodeSize, {
                class: 'is-editor-empty',
                'data-placeholder': 'Begin writing...',
              }),
            ]);
          },
        },
      }),
    ];
  },
});

function ornamentNodeView(inline: boolean) {
  return ReactNodeViewRenderer(OrnamentNodeView, {
    as: inline ? 'span' : 'div',
    className: inline ? 'ornament-inline-node' : 'ornament-block-node',
  });
}

export const ImageWithView = ImageNode.extend({ addNodeView: () => imageView });
export const OrnamentBlockWithView = OrnamentBlockNode.extend({
  addNodeView: () => ornamentNodeView(false),
});
export const OrnamentInlineWithView = OrnamentInlineNode.extend({
  addNodeView: () => ornamentNodeView(true),
});
