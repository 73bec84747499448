import { EditorContent, useEditor } from '@tiptap/react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { errorMessage } from '../bridge';
import { getNoteContent, updateNote } from '../bridge/notebook';
import type { NotebookItem } from '../bridge/notebook';
import { EditBuffer } from '../editor/editBuffer';
import { registerEditBuffer } from '../editor/flush';
import { addImageToProject, IMAGE_ACCEPT, isImageFile } from '../editor/images';
import { OrnamentPickerPanel } from '../ornaments/OrnamentPickerPanel';
import { popupPlacement, type Placement } from '../ornaments/pickerModel';
import { noteExtensions, NOTE_SIZES, writeNoteHtml } from './noteSchema';
import '../editor/editor.css';

type Body = { id: string; html: string } | { id: string; failure: string };

/** One note's body, asked of the core when the note opens: the notebook's list has none. */
export function NoteEditor({ item, editable = true }: { item: NotebookItem; editable?: boolean }) {
  const [body, setBody] = useState<Body | null>(null);
  useEffect(() => {
    let current = true;
    getNoteContent(item.id).then(
      (html) => {
        if (current) setBody({ id: item.id, html });
      },
      (error: unknown) => {
        if (current) setBody({ id: item.id, failure: errorMessage(error) });
      },
    );
    return () => {
      current = false;
    };
  }, [item.id]);
  if (!body || body.id !== item.id) {
    return (
      <p className="note-editor__loading" role="status">
        Loading…
      </p>
    );
  }
  if ('failure' in body) {
    return (
      <p className="note-editor__failure" role="alert">
        {`The note could not be opened: ${body.failure}`}
      </p>
    );
  }
  return <NoteBody key={item.id} item={item} content={body.html} editable={editable} />;
}

/**
 * The rich-text body of one note. Edits go through an edit buffer (at most every 200 ms, and
 * at once on switching notes, saving and closing), never a write per keystroke.
 */
function NoteBody({
  item,
  content,
  editable,
}: {
  item: NotebookItem;
  content: string;
  editable: boolean;
}) {
  const [failure, setFailure] = useState<string | null>(null);
  const [ornamentAt, setOrnamentAt] = useState<Placement | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const target = useMemo(() => ({ kind: 'note' as const, id: item.id }), [item.id]);
  const buffer = useMemo(
    () =>
      new EditBuffer(
        {
          sendContent: (t, content) => updateNote(t.id, { content }).then(() => undefined),
          sendCaret: () => Promise.resolve(),
        },
        (doc) => ({ content: writeNoteHtml(doc), wordCount: 0 }),
        (error) => {
          setFailure(`The note could not be saved: ${errorMessage(error)}`);
        },
      ),
    [],
  );
  useEffect(() => {
    const unregister = registerEditBuffer(buffer);
    return () => {
      unregister();
      void buffer.flush().catch(() => undefined);
    };
  }, [buffer]);

  const editor = useEditor(
    {
      extensions: noteExtensions(),
      editable,
      // Loading a note is not an edit: the buffer hears only the author's changes.
      content,
      editorProps: { attributes: { class: 'note-editor__body', spellcheck: 'true' } },
      onCreate: ({ editor: e }) => {
        e.commands.setTextSelection(0);
      },
      onUpdate: ({ editor: e }) => {
        buffer.noteChange(target, e.state.doc);
      },
    },
    [item.id],
  );

  const insertImage = async (file: File) => {
    if (!isImageFile(file)) {
      setFailure('Only SVG, PNG, JPEG and WebP images can be inserted.');
      return;
    }
    try {
      const path = await addImageToProject(file);
      editor.chain().focus().insertImage({ src: path, alt: file.name }).run();
      setFailure(null);
    } catch (error) {
      setFailure(`The image could not be added: ${errorMessage(error)}`);
    }
  };

  const openOrnaments = (button: HTMLElement) => {
    const r = button.getBoundingClientRect();
    setOrnamentAt(
      popupPlacement(
        { top: r.top, bottom: r.bottom, left: r.left },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  };

  return (
    <div className="note-editor">
      <div
        className="note-editor__toolbar"
        role="toolbar"
        aria-label="Note formatting"
        hidden={!editable}
      >
        <button
          type="button"
          className="button"
          onClick={() => editor.chain().focus().toggleBold().run()}
        >
          <strong>B</strong>
        </button>
        <button
          type="button"
          className="button"
          onClick={() => editor.chain().focus().toggleItalic().run()}
        >
          <em>I</em>
        </button>
        <button
          type="button"
          className="button"
          onClick={() => editor.chain().focus().toggleTaskList().run()}
        >
          Tasks
        </button>
        <span className="note-editor__sizes" aria-label="Font size">
          {NOTE_SIZES.map(({ label, size }) => (
            <button
              key={label}
              type="button"
              onClick={() => {
                const chain = editor.chain().focus();
                (size ? chain.setFontSize(size) : chain.unsetFontSize()).run();
              }}
            >
              {label}
            </button>
          ))}
        </span>
        <button type="button" className="button" onClick={() => fileInput.current?.click()}>
          Insert Image
        </button>
        <button
          type="button"
          className="button"
          onClick={(event) => {
            openOrnaments(event.currentTarget);
          }}
        >
          Insert Ornament
        </button>
      </div>
      <EditorContent editor={editor} className="note-editor__content" />
      {failure ? (
        <p className="note-editor__failure" role="alert">
          {failure}
        </p>
      ) : null}
      {ornamentAt &&
        createPortal(
          <OrnamentPickerPanel
            title="Select ornament to insert..."
            value={null}
            placement={ornamentAt}
            importGlobalFirst
            onClose={() => {
              setOrnamentAt(null);
            }}
            onChoose={(id) => {
              setOrnamentAt(null);
              const done = editor
                .chain()
                .focus()
                .insertOrnamentBlock({ ornamentId: id, ornamentSize: 1 })
                .run();
              if (!done) setFailure('The ornament cannot be placed here.');
            }}
          />,
          document.body,
        )}
      <input
        className="input"
        ref={fileInput}
        type="file"
        accept={IMAGE_ACCEPT}
        hidden
        aria-label="Image file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void insertImage(file);
        }}
      />
    </div>
  );
}
