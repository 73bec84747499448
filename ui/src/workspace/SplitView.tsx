import { useRef, type ReactNode } from 'react';
import { ReferenceEditor } from '../editor';
import { byName, usePeopleStore } from '../people/peopleStore';
import { ReferenceCard } from '../people/ReferenceCard';
import { NoteEditor } from '../notebook/NoteEditor';
import { useEditorStore } from '../stores/editorStore';
import { noteTitle, useNotebookStore } from '../stores/notebookStore';
import { RATIO_LIMITS, useSplitPane } from './splitPane';

function ContentPicker() {
  const state = useEditorStore((s) => s.state);
  const setTarget = useSplitPane((s) => s.setTarget);
  const characters = usePeopleStore((s) => s.characters.characters);
  const locations = usePeopleStore((s) => s.locations.locations);
  const notes = useNotebookStore((s) => s.items);
  if (!state) return null;
  const people = [
    ['Characters', 'character', byName(characters)],
    ['Locations', 'location', byName(locations)],
  ] as const;
  return (
    <div className="reference__picker">
      <p className="reference__hint">
        Choose a scene, character or location to keep beside your writing.
      </p>
      <ul className="reference__list">
        {state.chapters.map((chapter) => {
          const scenes = state.scenes
            .filter((s) => s.chapterId === chapter.id)
            .sort((a, b) => a.order - b.order);
          return (
            <li key={chapter.id}>
              <span className="reference__chapter">{chapter.title || 'Untitled Chapter'}</span>
              <ul>
                {scenes.map((scene, index) => (
                  <li key={scene.id}>
                    <button
                      type="button"
                      className="reference__scene"
                      onClick={() => {
                        setTarget({ type: 'scene', id: scene.id });
                      }}
                    >
                      {scene.title || `Scene ${index + 1}`}
                    </button>
                  </li>
                ))}
              </ul>
            </li>
          );
        })}
        {people.map(([heading, type, records]) =>
          records.length ? (
            <li key={type}>
              <span className="reference__chapter">{heading}</span>
              <ul>
                {records.map((record) => (
                  <li key={record.id}>
                    <button
                      type="button"
                      className="reference__scene"
                      onClick={() => {
                        setTarget({ type, id: record.id });
                      }}
                    >
                      {record.name || 'Unnamed'}
                    </button>
                  </li>
                ))}
              </ul>
            </li>
          ) : null,
        )}
        {notes.length > 0 ? (
          <li>
            <span className="reference__chapter">Notebook</span>
            <ul>
              {notes.map((note) => (
                <li key={note.id}>
                  <button
                    type="button"
                    className="reference__scene"
                    onClick={() => {
                      setTarget({ type: 'notebook', id: note.id });
                    }}
                  >
                    {noteTitle(note)}
                  </button>
                </li>
              ))}
            </ul>
          </li>
        ) : null}
      </ul>
    </div>
  );
}

/** The writing editor with the reference pane beside or below it. */
export function SplitView({ primary }: { primary: ReactNode }) {
  const pane = useSplitPane();
  const containerRef = useRef<HTMLDivElement>(null);
  const vertical = pane.orientation === 'vertical';
  const target = pane.referenceTarget;
  const sceneExists = useEditorStore((s) =>
    target?.type === 'scene' ? s.state?.scenes.some((x) => x.id === target.id) : false,
  );
  const recordExists = usePeopleStore((s) =>
    target?.type === 'character'
      ? s.characters.characters.some((c) => c.id === target.id)
      : target?.type === 'location'
        ? s.locations.locations.some((l) => l.id === target.id)
        : false,
  );
  const note = useNotebookStore((s) =>
    target?.type === 'notebook' ? (s.items.find((x) => x.id === target.id) ?? null) : null,
  );
  const exists = sceneExists || recordExists || note !== null;

  const startDrag = (event: React.PointerEvent<HTMLDivElement>) => {
    const container = containerRef.current;
    if (!container) return;
    const handle = event.currentTarget;
    handle.setPointerCapture(event.pointerId);
    const move = (e: PointerEvent) => {
      const box = container.getBoundingClientRect();
      const ratio = vertical
        ? ((e.clientX - box.left) / box.width) * 100
        : ((e.clientY - box.top) / box.height) * 100;
      pane.setPrimaryRatio(ratio);
    };
    const up = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', up);
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
  };

  return (
    <div ref={containerRef} className={`split split--${pane.orientation}`}>
      <div className="split__primary" style={{ flexBasis: `${pane.primaryRatio}%` }}>
        {primary}
      </div>
      <div
        className="split__divider"
        role="separator"
        aria-orientation={vertical ? 'vertical' : 'horizontal'}
        aria-valuemin={RATIO_LIMITS.min}
        aria-valuemax={RATIO_LIMITS.max}
        aria-valuenow={pane.primaryRatio}
        title="Drag to resize"
        onPointerDown={startDrag}
      />
      <section className="split__reference" aria-label="Reference">
        <header className="reference__bar">
          <span className="reference__title">Reference</span>
          {target ? (
            <button
              type="button"
              className="tool-button"
              onClick={() => {
                pane.setTarget(null);
              }}
            >
              Change
            </button>
          ) : null}
          {target ? (
            <button
              type="button"
              className={`tool-button${pane.editable ? ' is-on' : ''}`}
              aria-pressed={pane.editable}
              onClick={() => {
                pane.setEditable(!pane.editable);
              }}
            >
              Edit
            </button>
          ) : null}
          <button
            type="button"
            className="tool-button"
            title={vertical ? 'Put the reference below' : 'Put the reference beside'}
            onClick={() => {
              pane.setOrientation(vertical ? 'horizontal' : 'vertical');
            }}
          >
            {vertical ? 'Below' : 'Beside'}
          </button>
          <button
            type="button"
            className="icon-button"
            aria-label="Close reference"
            onClick={pane.close}
          >
            ×
          </button>
        </header>
        <div className="split__body">
          {note ? (
            <NoteEditor
              key={`${note.id}:${String(pane.editable)}`}
              item={note}
              editable={pane.editable}
            />
          ) : target && exists && target.type === 'scene' ? (
            <ReferenceEditor key={target.id} sceneId={target.id} editable={pane.editable} />
          ) : target && exists && (target.type === 'character' || target.type === 'location') ? (
            <ReferenceCard key={target.id} type={target.type} id={target.id} />
          ) : (
            <ContentPicker />
          )}
        </div>
      </section>
    </div>
  );
}
