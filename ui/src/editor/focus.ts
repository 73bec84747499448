import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export type FocusMode = 'off' | 'paragraph' | 'sentence';

export function focusMode(value: unknown): FocusMode {
  return value === 'paragraph' || value === 'sentence' ? value : 'off';
}

// A sentence end: . ! or ? then any run of white space, closing quotes and closing brackets,
// the whole followed by white space or the end of the text.
const SENTENCE_END = /[.!?][\s\u201d\u2019"')\]}]*(?=\s|$)/g;

/** The sentence around `caret` in a block's text, as [start, end) offsets. */
export function sentenceAround(text: string, caret: number): [number, number] {
  let start = 0;
  let end = text.length;
  for (const match of text.matchAll(SENTENCE_END)) {
    const close = match.index + match[0].length;
    if (close <= caret) {
      start = close;
    } else {
      end = close;
      break;
    }
  }
  return [start, end];
}

const focusKey = new PluginKey<FocusMode>('focusHighlight');

function decorations(state: EditorState, mode: FocusMode): DecorationSet {
  if (mode === 'off') return DecorationSet.empty;
  const { $head } = state.selection;
  const caretBlock = $head.depth > 0 ? $head.before(1) : -1;
  const found: Decoration[] = [];
  state.doc.forEach((block, offset) => {
    if (offset !== caretBlock) {
      found.push(Decoration.node(offset, offset + block.nodeSize, { class: 'focus-dimmed' }));
    }
  });
  const parent = $head.parent;
  if (mode === 'sentence' && parent.isTextblock) {
    const first = $head.start();
    const [start, end] = sentenceAround(parent.textContent, $head.parentOffset);
    if (start > 0) {
      found.push(Decoration.inline(first, first + start, { class: 'focus-dimmed-text' }));
    }
    if (end < parent.content.size) {
      found.push(
        Decoration.inline(first + end, first + parent.content.size, {
          class: 'focus-dimmed-text',
        }),
      );
    }
  }
  return DecorationSet.create(state.doc, found);
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    focusHighlight: { setFocusMode: (mode: FocusMode) => ReturnType };
  }
}

/** Dims everything but the caret's block (or sentence); recomputed on every change. */
export const FocusHighlight = Extension.create({
  name: 'focusHighlight',
  addCommands() {
    return {
      setFocusMode:
        (mode) =>
        ({ tr, dispatch }) => {
          dispatch?.(tr.setMeta(focusKey, mode).setMeta('addToHistory', false));
          return true;
        },
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin<FocusMode>({
        key: focusKey,
        state: {
          init: () => 'off',
          apply: (tr, mode) => (tr.getMeta(focusKey) as FocusMode | undefined) ?? mode,
        },
        props: {
          decorations(state) {
            return decorations(state, focusKey.getState(state) ?? 'off');
          },
        },
      }),
    ];
  },
});
