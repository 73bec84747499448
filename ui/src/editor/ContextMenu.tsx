import type { Editor } from '@tiptap/react';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { setAddToNotebookText } from '../bridge/notebook';
import { openFindBar } from '../find/findActions';
import { countWords } from './wordCount';
import { MARGIN, MENU_WIDTH, SUBMENU_WIDTH, menuPosition } from './layout';
import { altShortcut, shortcut } from './shortcuts';
import { replaceWord, spellingMarkAtPoint } from './spelling';
import { addToPersonalDictionary, getSuggestions, ignoreAll } from './spellingStore';

export interface ContextMenuProps {
  editor: Editor;
  x: number;
  y: number;
  isScene: boolean;
  onClose: () => void;
  onSplitScene: () => void;
  onInsertImage: () => void;
  onInsertOrnament: (inline: boolean) => void;
  /** Comments exist in scenes only. */
  onAddComment?: () => void;
}

function selectedText(editor: Editor): string {
  const { from, to } = editor.state.selection;
  return editor.state.doc.textBetween(from, to, '\n', ' ');
}

async function copySelection(editor: Editor): Promise<void> {
  const text = selectedText(editor);
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Without clipboard access the web view's own command still works.
    // eslint-disable-next-line @typescript-eslint/no-deprecated
    document.execCommand('copy');
  }
}

export function ContextMenu({
  editor,
  x,
  y,
  isScene,
  onClose,
  onSplitScene,
  onInsertImage,
  onInsertOrnament,
  onAddComment,
}: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState(() => menuPosition(x, y, window.innerWidth));
  const [submenu, setSubmenu] = useState<string | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const hasSelection = !editor.state.selection.empty;
  const words = hasSelection ? countWords(selectedText(editor)) : 0;
  // The word under the pointer, not at the caret.
  const [misspelled] = useState(() => spellingMarkAtPoint(editor, x, y));
  const [suggestions, setSuggestions] = useState<string[] | null>(null);

  useEffect(() => {
    if (!misspelled) return;
    let current = true;
    void getSuggestions(misspelled.word).then((list) => {
      if (current) setSuggestions(list.slice(0, 5));
    });
    return () => {
      current = false;
    };
  }, [misspelled]);

  useLayoutEffect(() => {
    const height = ref.current?.offsetHeight ?? 0;
    const maxTop = window.innerHeight - height - MARGIN;
    if (position.top > maxTop) setPosition((p) => ({ ...p, top: Math.max(MARGIN, maxTop) }));
  }, [position.top]);

  useEffect(() => {
    const onPointer = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    const onScroll = () => {
      onClose();
    };
    document.addEventListener('mousedown', onPointer);
    document.addEventListener('keydown', onKey);
    window.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('mousedown', onPointer);
      document.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [onClose]);

  const act = (action: () => void) => () => {
    action();
    onClose();
  };
  const chain = () => editor.chain().focus();
  const item = (
    label: string,
    action: () => void,
    options: { hint?: string; disabled?: boolean } = {},
  ) => (
    <button
      type="button"
      role="menuitem"
      className="context-item"
      disabled={options.disabled}
      onClick={act(action)}
      key={label}
    >
      <span>{label}</span>
      {options.hint && <span className="context-hint">{options.hint}</span>}
    </button>
  );
  const group = (label: string, children: ReactNode) => {
    const openLeft = position.left + MENU_WIDTH + SUBMENU_WIDTH > window.innerWidth - MARGIN;
    return (
      <div
        className="context-submenu-anchor"
        key={label}
        onMouseEnter={() => {
          if (closeTimer.current) clearTimeout(closeTimer.current);
          setSubmenu(label);
        }}
        onMouseLeave={() => {
          closeTimer.current = setTimeout(() => {
            setSubmenu((open) => (open === label ? null : open));
          }, 200);
        }}
      >
        <button
          type="button"
          role="menuitem"
          aria-haspopup="menu"
          aria-expanded={submenu === label}
          className="context-item"
          onClick={() => {
            setSubmenu(label);
          }}
        >
          <span>{label}</span>
          <span className="context-hint">{'\u25b8'}</span>
        </button>
        {submenu === label && (
          <div
            className={`context-menu context-submenu${openLeft ? ' open-left' : ''}`}
            role="menu"
          >
            {children}
          </div>
        )}
      </div>
    );
  };

  return (
    <div
      ref={ref}
      className="context-menu"
      role="menu"
      style={{ left: position.left, top: position.top }}
    >
      {misspelled &&
        suggestions?.map((suggestion) =>
          item(suggestion, () => {
            replaceWord(editor, misspelled.from, misspelled.to, suggestion);
          }),
        )}
      {misspelled && suggestions?.length === 0 && (
        <div className="context-item context-info" aria-disabled="true">
          No suggestions
        </div>
      )}
      {misspelled &&
        item('Add to Dictionary', () => {
          addToPersonalDictionary(misspelled.word).catch((error: unknown) => {
            console.error('[SpellCheck] Add to Dictionary failed:', error);
          });
        })}
      {misspelled &&
        item('Ignore All', () => {
          ignoreAll(misspelled.word).catch((error: unknown) => {
            console.error('[SpellCheck] Ignore All failed:', error);
          });
        })}
      {misspelled && <div className="context-separator" />}
      {item(
        'Cut',
        () => {
          void copySelection(editor).then(() => editor.chain().focus().deleteSelection().run());
        },
        { hint: shortcut('X'), disabled: !hasSelection },
      )}
      {item('Copy', () => void copySelection(editor), {
        hint: shortcut('C'),
        disabled: !hasSelection,
      })}
      {item(
        'Paste',
        () => {
          navigator.clipboard
            .readText()
            .then((text) => {
              // Clipboard text is text, never markup.
              const { state, view } = editor;
              view.dispatch(state.tr.insertText(text, state.selection.from, state.selection.to));
              view.focus();
            })
            // eslint-disable-next-line @typescript-eslint/no-deprecated
            .catch(() => document.execCommand('paste'));
        },
        { hint: shortcut('V') },
      )}
      {item('Select All', () => chain().selectAll().run(), { hint: shortcut('A') })}
      {hasSelection && <div className="context-separator" />}
      {hasSelection &&
        group('Format', [
          item('Bold', () => chain().toggleBold().run(), { hint: shortcut('B') }),
          item('Italic', () => chain().toggleItalic().run(), { hint: shortcut('I') }),
          item('Underline', () => chain().toggleUnderline().run(), { hint: shortcut('U') }),
          item('Strikethrough', () => chain().toggleStrike().run(), { hint: shortcut('X', true) }),
          item('Clear Formatting', () => chain().unsetAllMarks().clearNodes().run()),
          group('Heading', [
            item('Heading 1', () => chain().toggleHeading({ level: 1 }).run()),
            item('Heading 2', () => chain().toggleHeading({ level: 2 }).run()),
            item('Heading 3', () => chain().toggleHeading({ level: 3 }).run()),
          ]),
          item('Blockquote', () => chain().toggleBlockquote().run()),
          item('Bullet List', () => chain().toggleBulletList().run()),
          item('Ordered List', () => chain().toggleOrderedList().run()),
          group('Align', [
            item('Align Left', () => chain().setTextAlign('left').run(), {
              hint: shortcut('L', true),
            }),
            item('Align Center', () => chain().setTextAlign('center').run(), {
              hint: shortcut('C', true),
            }),
            item('Align Right', () => chain().setTextAlign('right').run(), {
              hint: altShortcut('R'),
            }),
          ]),
        ])}
      {isScene && <div className="context-separator" />}
      {isScene && hasSelection && onAddComment && item('Add Comment', onAddComment)}
      {isScene && item('Insert Scene Break', onSplitScene)}
      <div className="context-separator" />
      {group('Insert', [
        item(
          'Ornament (Block)',
          () => {
            onInsertOrnament(false);
          },
          { hint: altShortcut('O') },
        ),
        item('Ornament (Inline)', () => {
          onInsertOrnament(true);
        }),
        item('Image', onInsertImage),
      ])}
      {hasSelection && <div className="context-separator" />}
      {hasSelection &&
        item('Add to Notebook', () => {
          const text = editor.state.doc
            .textBetween(editor.state.selection.from, editor.state.selection.to, '\n', ' ')
            .trim();
          if (!text) return;
          setAddToNotebookText(text).catch((error: unknown) => {
            console.error('[editor] Add to Notebook failed:', error);
          });
        })}
      {hasSelection &&
        item('Find All Occurrences', () => {
          const term = editor.state.doc
            .textBetween(editor.state.selection.from, editor.state.selection.to, ' ', ' ')
            .trim();
          openFindBar({ showReplace: false, term }).catch((error: unknown) => {
            console.error('[editor] Find All Occurrences failed:', error);
          });
        })}
      {hasSelection && (
        <div className="context-item context-info" aria-disabled="true">
          {words} {words === 1 ? 'word' : 'words'} selected
        </div>
      )}
    </div>
  );
}
