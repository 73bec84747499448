import { useEditorState, type Editor } from '@tiptap/react';
import { useEffect, useState, type RefObject } from 'react';
import {
  fontGroups,
  fontPreviewFamily,
  loadFontCatalogue,
  useFontCatalogue,
} from './fontCatalogue';
import { isAllowedLinkTarget } from './schema/attrs';
import type { ToolbarPosition } from './layout';
import { altShortcut, shortcut } from './shortcuts';

interface Props {
  editor: Editor;
  position: ToolbarPosition;
  containerRef: RefObject<HTMLElement | null>;
  /** Only while a scene is open: comments exist in scenes only. */
  onAddComment?: () => void;
}

/** The font menu: the catalogue by category, "Font" to remove the span's font. */
function FontSelect({ editor }: { editor: Editor }) {
  const catalogue = useFontCatalogue((s) => s.catalogue);
  const failure = useFontCatalogue((s) => s.error);
  useEffect(() => {
    void loadFontCatalogue();
  }, []);
  // The toolbar is drawn on selection changes; the font must follow its own edits too.
  const current = useEditorState({
    editor,
    selector: ({ editor: ed }) => {
      const raw: unknown = ed.getAttributes('fontFamily').fontFamily;
      return typeof raw === 'string' ? raw : '';
    },
  });
  const groups = catalogue ? fontGroups(catalogue) : [];
  const known = groups.some((group) => group.fonts.some((font) => font.id === current));
  return (
    <>
      <select
        className="toolbar-font"
        aria-label="Font Family"
        title={failure ?? 'Font Family'}
        value={current}
        onChange={(event) => {
          const family = event.target.value;
          const chain = editor.chain().focus();
          (family === '' ? chain.unsetFontFamily() : chain.setFontFamily(family)).run();
        }}
      >
        <option value="">Font</option>
        {current !== '' && !known && <option value={current}>{current}</option>}
        {groups.map((group) => (
          <optgroup key={group.id} label={group.label}>
            {group.fonts.map((font) => (
              <option
                key={`${group.id}:${font.id}:${font.label}`}
                value={font.id}
                style={{ fontFamily: fontPreviewFamily(catalogue, font.id) }}
              >
                {font.label}
              </option>
            ))}
          </optgroup>
        ))}
      </select>
      {current !== '' && (
        <button
          type="button"
          aria-label="Reset to default font"
          title="Reset to default font"
          onMouseDown={(event) => {
            event.preventDefault();
          }}
          onClick={() => {
            editor.chain().focus().unsetFontFamily().run();
          }}
        >
          {'\u21ba'}
        </button>
      )}
    </>
  );
}

export function SelectionToolbar({ editor, position, onAddComment }: Props) {
  const [linkDraft, setLinkDraft] = useState<string | null>(null);
  const [linkError, setLinkError] = useState<string | null>(null);
  const run =
    (action: (chain: ReturnType<Editor['chain']>) => ReturnType<Editor['chain']>) => () => {
      action(editor.chain().focus()).run();
    };
  const button = (label: string, text: string, active: boolean, onClick: () => void) => (
    <button
      type="button"
      className={active ? 'is-active' : undefined}
      aria-label={label}
      title={label}
      aria-pressed={active}
      onMouseDown={(event) => {
        event.preventDefault();
      }}
      onClick={onClick}
    >
      {text}
    </button>
  );

  const applyLink = () => {
    const href = (linkDraft ?? '').trim();
    if (href === '') {
      editor.chain().focus().extendMarkRange('link').unsetLink().run();
    } else if (!isAllowedLinkTarget(href)) {
      setLinkError('A link must start with http://, https:// or mailto:.');
      return;
    } else {
      editor.chain().focus().extendMarkRange('link').setLink({ href }).run();
    }
    setLinkDraft(null);
    setLinkError(null);
  };

  return (
    <div
      className="selection-toolbar"
      role="toolbar"
      aria-label="Formatting"
      style={{ left: position.left, top: position.top }}
    >
      {button(
        `Bold (${shortcut('B')})`,
        'B',
        editor.isActive('bold'),
        run((c) => c.toggleBold()),
      )}
      {button(
        `Italic (${shortcut('I')})`,
        'I',
        editor.isActive('italic'),
        run((c) => c.toggleItalic()),
      )}
      {button(
        `Underline (${shortcut('U')})`,
        'U',
        editor.isActive('underline'),
        run((c) => c.toggleUnderline()),
      )}
      {button(
        `Strikethrough (${shortcut('X', true)})`,
        'S',
        editor.isActive('strike'),
        run((c) => c.toggleStrike()),
      )}
      <FontSelect editor={editor} />
      <span className="toolbar-separator" />
      {([1, 2, 3] as const).map((level) =>
        button(
          `Heading ${level}`,
          `H${level}`,
          editor.isActive('heading', { level }),
          run((c) => c.toggleHeading({ level })),
        ),
      )}
      {button(
        'Blockquote',
        '\u201c',
        editor.isActive('blockquote'),
        run((c) => c.toggleBlockquote()),
      )}
      {button(
        'Bullet List',
        '\u2022',
        editor.isActive('bulletList'),
        run((c) => c.toggleBulletList()),
      )}
      {button(
        'Numbered List',
        '1.',
        editor.isActive('orderedList'),
        run((c) => c.toggleOrderedList()),
      )}
      <span className="toolbar-separator" />
      {button(
        `Align Left (${shortcut('L', true)})`,
        '\u2190',
        editor.isActive({ textAlign: 'left' }),
        run((c) => c.setTextAlign('left')),
      )}
      {button(
        `Align Center (${shortcut('C', true)})`,
        '\u2194',
        editor.isActive({ textAlign: 'center' }),
        run((c) => c.setTextAlign('center')),
      )}
      {button(
        `Align Right (${altShortcut('R')})`,
        '\u2192',
        editor.isActive({ textAlign: 'right' }),
        run((c) => c.setTextAlign('right')),
      )}
      <span className="toolbar-separator" />
      {onAddComment && button('Add Comment', '\u{1F4AC}', false, onAddComment)}
      {button('Link', '\u{1F517}', editor.isActive('link'), () => {
        const current = editor.getAttributes('link').href as string | undefined;
        setLinkDraft(current ?? '');
      })}
      {linkDraft !== null && (
        <span className="toolbar-link">
          <input
            aria-label="Link address"
            placeholder="https://"
            value={linkDraft}
            autoFocus
            onChange={(event) => {
              setLinkDraft(event.target.value);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') applyLink();
              if (event.key === 'Escape') setLinkDraft(null);
            }}
          />
          <button type="button" onClick={applyLink}>
            Apply
          </button>
          {linkError && (
            <span className="toolbar-error" role="alert">
              {linkError}
            </span>
          )}
        </span>
      )}
    </div>
  );
}
