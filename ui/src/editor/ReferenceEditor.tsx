import { EditorContent } from '@tiptap/react';
import { useMemo, useRef } from 'react';
import { useEditorStore } from '../stores/editorStore';
import type { EditTarget } from './editBuffer';
import { useContentEditor } from './useContentEditor';
import './editor.css';

export interface ReferenceEditorProps {
  sceneId: string;
  /** The reference pane decides whether its scene can be edited. */
  editable?: boolean;
}

/** The reduced editor of the split view's reference pane. */
export function ReferenceEditor({ sceneId, editable = false }: ReferenceEditorProps) {
  const scene = useEditorStore((s) => s.state?.scenes.find((x) => x.id === sceneId) ?? null);
  const chapterTitle = useEditorStore((s) => {
    const chapterId = s.state?.scenes.find((x) => x.id === sceneId)?.chapterId;
    const chapter = chapterId ? s.state?.chapters.find((c) => c.id === chapterId) : undefined;
    return chapter ? chapter.title || 'Untitled chapter' : 'Untitled chapter';
  });
  const scrollRef = useRef<HTMLDivElement>(null);
  const target = useMemo<EditTarget | null>(
    () => (scene ? { kind: 'scene', id: sceneId } : null),
    [scene, sceneId],
  );
  const { editor } = useContentEditor({
    kind: 'reference',
    target,
    content: scene?.content ?? null,
    lastCursorPos: null,
    editable,
    scrollRef,
  });

  if (!scene) return <div className="reference-editor reference-missing">Scene not found</div>;
  return (
    <div ref={scrollRef} className="reference-editor" data-testid="reference-editor">
      <div className="reference-heading">
        <span>
          {chapterTitle} {'\u203a'} {scene.title || 'Untitled scene'}
        </span>
        <span className="reference-words">{scene.wordCount} words</span>
      </div>
      <EditorContent editor={editor} />
    </div>
  );
}
