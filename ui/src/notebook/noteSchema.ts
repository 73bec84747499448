import { Extension, getHTMLFromFragment, type AnyExtension } from '@tiptap/core';
import { TaskItem, TaskList } from '@tiptap/extension-list';
import { FontSize, TextStyle } from '@tiptap/extension-text-style';
import { Dropcursor, Gapcursor, UndoRedo } from '@tiptap/extensions';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { ImageWithView, OrnamentBlockWithView, OrnamentInlineWithView } from '../editor/behaviour';
import { contentMarks } from '../editor/schema/marks';
import { contentNodes } from '../editor/schema/nodes';

/** The note editor's sizes; "—" is the base size (no size of its own). */
export const NOTE_SIZES: readonly { label: string; size: string | null }[] = [
  { label: 'XS', size: '11px' },
  { label: 'S', size: '12px' },
  { label: '—', size: null },
  { label: 'M', size: '16px' },
  { label: 'L', size: '18px' },
  { label: 'XL', size: '20px' },
];

export const NOTE_PLACEHOLDER = 'Start writing...';

const NotePlaceholder = Extension.create({
  name: 'notePlaceholder',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('notePlaceholder'),
        props: {
          decorations: (state) => {
            const first = state.doc.firstChild;
            if (state.doc.childCount !== 1 || !first?.isTextblock || first.content.size > 0)
              return null;
            return DecorationSet.create(state.doc, [
              Decoration.node(0, first.nodeSize, {
                class: 'is-editor-empty',
                'data-placeholder': NOTE_PLACEHOLDER,
              }),
            ]);
          },
        },
      }),
    ];
  },
});

const WITH_VIEWS: Record<string, AnyExtension> = {
  image: ImageWithView,
  ornamentBlock: OrnamentBlockWithView,
  ornamentInline: OrnamentInlineWithView,
};

/** Notes carry neither comments nor font families: those belong to the manuscript. */
const NOT_IN_NOTES = new Set(['comment', 'fontFamily']);

/** The scene schema without comment and font-family spans, plus task lists and font sizes. */
export function noteExtensions(): AnyExtension[] {
  const nodes = contentNodes.map((node) => WITH_VIEWS[node.name] ?? node);
  const marks = contentMarks.filter((mark) => !NOT_IN_NOTES.has(mark.name));
  return [
    ...nodes,
    TaskList,
    TaskItem.configure({ nested: true }),
    ...marks,
    TextStyle,
    FontSize,
    UndoRedo,
    Dropcursor,
    Gapcursor,
    NotePlaceholder,
  ];
}

/** The note's HTML as the editor writes it; the core reduces it to the note vocabulary. */
export function writeNoteHtml(doc: PMNode): string {
  return getHTMLFromFragment(doc.content, doc.type.schema);
}
