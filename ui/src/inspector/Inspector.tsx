import { useState } from 'react';
import { useEditorStore } from '../stores/editorStore';
import { INSPECTOR_SECTIONS, inspectorContext, type InspectorSection } from './sections';
import './inspector.css';

/** The "Details" panel: the active scene's metadata and its chapter's, in collapsible sections. */
export function Inspector({
  sections = INSPECTOR_SECTIONS,
}: {
  sections?: readonly InspectorSection[];
}) {
  const state = useEditorStore((s) => s.state);
  const [open, setOpen] = useState<Record<string, boolean>>({});
  const context = state
    ? inspectorContext(state.scenes, state.chapters, state.activeSceneId)
    : null;
  if (!context) return <p className="panel__empty">Select a scene to view metadata.</p>;
  return (
    <div className="inspector">
      {sections
        .filter((section) => section.shows(context))
        .map((section) => {
          const isOpen = open[section.id] ?? section.initiallyOpen;
          const bodyId = `inspector-${section.id}`;
          return (
            <section key={section.id} className="inspector-section">
              <h3 className="inspector-section__heading">
                <button
                  type="button"
                  className="inspector-section__toggle"
                  aria-expanded={isOpen}
                  aria-controls={bodyId}
                  onClick={() => {
                    setOpen((current) => ({ ...current, [section.id]: !isOpen }));
                  }}
                >
                  <span className="inspector-section__mark" aria-hidden="true">
                    {isOpen ? '▾' : '▸'}
                  </span>
                  {section.title}
                </button>
              </h3>
              {isOpen ? (
                <div id={bodyId} className="inspector-section__body">
                  {section.render(context)}
                </div>
              ) : null}
            </section>
          );
        })}
    </div>
  );
}
