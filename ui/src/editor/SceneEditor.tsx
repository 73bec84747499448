import { EditorContent, type Editor } from '@tiptap/react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { errorMessage } from '../bridge';
import { OrnamentPickerPanel } from '../ornaments/OrnamentPickerPanel';
import { popupPlacement, type Placement } from '../ornaments/pickerModel';
import { scenesOfChapter, useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import { addComment } from '../bridge/comments';
import { CommentPopover } from './CommentPopover';
import { ContextMenu } from './ContextMenu';
import {
  EdgePushCounter,
  globalSceneOrder,
  neighbourScene,
  type ScrollDirection,
} from './continuousScroll';
import type { EditTarget } from './editBuffer';
import { focusMode } from './focus';
import {
  captureSelection,
  keyClearsSelection,
  clearActiveSelection,
  useEditorHandle,
} from './handle';
import { addImageToProject, IMAGE_ACCEPT, isImageFile } from './images';
import { splitDocument } from './split';
import { toolbarPosition, type ToolbarPosition } from './layout';
import { SelectionToolbar } from './SelectionToolbar';
import { isInsertOrnamentKey } from './shortcuts';
import { SizeToolbar } from './SizeToolbar';
import { placeAbove, sizeTargetOf, type SizeTarget } from './sizing';
import { announceContinuousMove, useContentEditor } from './useContentEditor';
import './editor.css';
import { addScene, setActiveChapter, setActiveScene, updateSceneContent } from '../bridge/editor';

export interface SceneEditorProps {
  /** The scene to edit; give either this or `sectionId`. */
  sceneId?: string;
  /** A front- or back-matter section to edit, shown in section mode. */
  sectionId?: string;
}

const TYPEWRITER_DELAY_MS = 50;

function findRecord(state: EditorSnapshot | null, target: EditTarget | null) {
  if (!state || !target) return null;
  if (target.kind === 'scene') return state.scenes.find((s) => s.id === target.id) ?? null;
  return (
    state.frontMatter.find((s) => s.id === target.id) ??
    state.backMatter.find((s) => s.id === target.id) ??
    null
  );
}

export function SceneEditor({ sceneId, sectionId }: SceneEditorProps) {
  const target = useMemo<EditTarget | null>(
    () =>
      sceneId
        ? { kind: 'scene', id: sceneId }
        : sectionId
          ? { kind: 'section', id: sectionId }
          : null,
    [sceneId, sectionId],
  );
  const record = useEditorStore((s) => findRecord(s.state, target));
  const typewriter = useEditorStore((s) => s.state?.typewriterScrolling === true);
  const focus = useEditorStore((s) => focusMode(s.state?.focusHighlight));
  const continuous = useEditorStore((s) => s.state?.continuousScrollEnabled !== false);
  const markers = useEditorStore((s) => s.state?.sceneMarkersEnabled !== false);
  const firstOfChapter = useEditorStore((s) => {
    if (!s.state || !sceneId) return true;
    const scene = s.state.scenes.find((x) => x.id === sceneId);
    if (!scene?.chapterId) return true;
    return scenesOfChapter(s.state, scene.chapterId)[0]?.id === sceneId;
  });

  const scrollRef = useRef<HTMLDivElement>(null);
  const [toolbar, setToolbar] = useState<ToolbarPosition | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [sizeTarget, setSizeTarget] = useState<{
    target: SizeTarget;
    position: ToolbarPosition | null;
  } | null>(null);
  const sliderFocused = useRef(false);
  const [ornamentPicker, setOrnamentPicker] = useState<{
    inline: boolean;
    placement: Placement;
  } | null>(null);
  const typewriterTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const counter = useMemo(() => new EdgePushCounter(), []);

  const recentre = useCallback(
    (ed: Editor) => {
      if (!typewriter) return;
      if (typewriterTimer.current) clearTimeout(typewriterTimer.current);
      typewriterTimer.current = setTimeout(() => {
        const area = scrollRef.current;
        if (!area || ed.isDestroyed) return;
        try {
          const caret = ed.view.coordsAtPos(ed.state.selection.head);
          const offset = caret.top - area.getBoundingClientRect().top;
          const diff = offset - 0.36 * window.innerHeight;
          if (Math.abs(diff) > 10) area.scrollTop += diff;
        } catch {
          // No layout yet.
        }
      }, TYPEWRITER_DELAY_MS);
    },
    [typewriter],
  );

  const onSelection = useCallback(
    (ed: Editor) => {
      setToolbar(toolbarPosition(ed, scrollRef.current));
      const sizable = sizeTargetOf(ed);
      // The size slider keeps its toolbar while it has the focus, even without the node selected.
      if (sizable) {
        setSizeTarget({ target: sizable, position: placeAbove(ed, sizable, scrollRef.current) });
      } else if (!sliderFocused.current) {
        setSizeTarget(null);
      }
      const captured = captureSelection(ed, sceneId ?? null);
      if (captured) useEditorHandle.setState({ activeSelection: captured });
      recentre(ed);
    },
    [sceneId, recentre],
  );

  const { editor, buffer } = useContentEditor({
    kind: 'main',
    target,
    content: record?.content ?? null,
    lastCursorPos: record && 'lastCursorPos' in record ? record.lastCursorPos : null,
    editable: true,
    scrollRef,
    onSelection,
  });

  useEffect(() => {
    useEditorHandle.setState({ editor });
    return () => {
      if (useEditorHandle.getState().editor === editor) useEditorHandle.setState({ editor: null });
    };
  }, [editor]);

  useEffect(() => {
    const onUpdate = () => {
      recentre(editor);
    };
    editor.on('update', onUpdate);
    return () => {
      editor.off('update', onUpdate);
    };
  }, [editor, recentre]);

  useEffect(() => {
    if (!editor.isDestroyed) editor.commands.setFocusMode(focus);
  }, [editor, focus, record?.id]);

  useEffect(
    () => () => {
      if (typewriterTimer.current) clearTimeout(typewriterTimer.current);
    },
    [],
  );

  const insertImageFile = async (file: File, at?: number) => {
    if (!isImageFile(file)) {
      setFailure('Only SVG, PNG, JPEG and WebP images can be inserted.');
      return;
    }
    try {
      const path = await addImageToProject(file);
      const chain = editor.chain().focus();
      if (at !== undefined) chain.setTextSelection(at);
      chain.insertImage({ src: path, alt: file.name }).run();
      setFailure(null);
    } catch (error) {
      setFailure(`The image could not be added: ${errorMessage(error)}`);
    }
  };

  useEffect(() => {
    editor.setOptions({
      editorProps: {
        ...editor.options.editorProps,
        handleDrop: (view, event) => {
          const files = Array.from(event.dataTransfer?.files ?? []).filter(isImageFile);
          if (files.length === 0) return false;
          event.preventDefault();
          const at = view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos;
          for (const file of files) void insertImageFile(file, at);
          return true;
        },
        handlePaste: (_view, event) => {
          const files = Array.from(event.clipboardData?.files ?? []).filter(isImageFile);
          if (files.length === 0) return false;
          event.preventDefault();
          for (const file of files) void insertImageFile(file);
          return true;
        },
      },
    });
    // The handlers read the editor, which lives as long as this component.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  const splitScene = async () => {
    if (!sceneId) return;
    try {
      await buffer.flush();
      const scene = useEditorStore.getState().state?.scenes.find((s) => s.id === sceneId);
      const [before, after] = splitDocument(
        editor.state.doc,
        editor.state.selection.from,
        editor.schema,
      );
      await updateSceneContent(sceneId, before.content, before.wordCount);
      const newId = await addScene(scene?.chapterId ?? null, sceneId);
      await updateSceneContent(newId, after.content, after.wordCount);
      setFailure(null);
    } catch (error) {
      setFailure(`The scene could not be split: ${errorMessage(error)}`);
    }
  };

  const moveScene = async (direction: ScrollDirection) => {
    const state = useEditorStore.getState().state;
    if (!state || !sceneId) return;
    const next = neighbourScene(globalSceneOrder(state), sceneId, direction);
    if (!next) return;
    const nextScene = state.scenes.find((s) => s.id === next);
    const current = state.scenes.find((s) => s.id === sceneId);
    try {
      await buffer.flush();
      announceContinuousMove(next, direction);
      if (nextScene?.chapterId && nextScene.chapterId !== current?.chapterId) {
        await setActiveChapter(nextScene.chapterId);
      }
      await setActiveScene(next);
    } catch (error) {
      setFailure(`Could not move to the next scene: ${errorMessage(error)}`);
    }
  };

  const openOrnamentPicker = (inline: boolean) => {
    const area = scrollRef.current?.getBoundingClientRect();
    let anchor = { top: area?.top ?? 0, bottom: area?.top ?? 0, left: area?.left ?? 0 };
    try {
      const caret = editor.view.coordsAtPos(editor.state.selection.from);
      anchor = { top: caret.top, bottom: caret.bottom, left: caret.left };
    } catch {
      // No layout: the popup opens at the top of the writing area.
    }
    setOrnamentPicker({
      inline,
      placement: popupPlacement(anchor, { width: window.innerWidth, height: window.innerHeight }),
    });
  };

  const closeOrnamentPicker = useCallback(() => {
    setOrnamentPicker(null);
  }, []);

  const insertOrnament = (id: string, inline: boolean) => {
    setOrnamentPicker(null);
    const attrs = { ornamentId: id, ornamentSize: 1 };
    const chain = editor.chain().focus();
    const done = (
      inline ? chain.insertOrnamentInline(attrs) : chain.insertOrnamentBlock(attrs)
    ).run();
    if (!done) setFailure('The ornament cannot be placed here.');
  };

  const addCommentHere = async () => {
    if (!sceneId || editor.state.selection.empty) return;
    const { from, to } = editor.state.selection;
    try {
      const id = await addComment(sceneId);
      // The popover takes the keyboard focus as it opens; the editor must not take it back.
      editor.chain().setTextSelection({ from, to }).setComment(id).run();
      setFailure(null);
    } catch (error) {
      setFailure(errorMessage(error));
    }
  };

  const isScene = target?.kind === 'scene';
  const empty = (record?.content ?? '') === '';
  const classes = ['scene-editor', isScene ? 'scene-mode' : 'section-mode'];
  if (typewriter) classes.push('typewriter');

  return (
    <div
      ref={scrollRef}
      className={classes.join(' ')}
      data-testid="scene-editor"
      onWheel={(event) => {
        if (!continuous || !isScene || !scrollRef.current) return;
        const direction = counter.push(scrollRef.current, event.deltaY);
        if (direction) void moveScene(direction);
      }}
      onMouseDown={() => {
        clearActiveSelection();
        if (editor.state.selection.empty) setToolbar(null);
      }}
      onKeyDown={(event) => {
        if (keyClearsSelection(event.nativeEvent)) clearActiveSelection();
        if (isInsertOrnamentKey(event.nativeEvent) && !ornamentPicker) {
          event.preventDefault();
          openOrnamentPicker(false);
        }
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        setMenu({ x: event.clientX, y: event.clientY });
      }}
    >
      <div className="scene-editor-column">
        {failure && (
          <div className="editor-failure" role="alert">
            {failure}
            <button
              type="button"
              aria-label="Dismiss"
              onClick={() => {
                setFailure(null);
              }}
            >
              {'\u00d7'}
            </button>
          </div>
        )}
        {isScene && markers && !empty && !firstOfChapter && (
          <div className="scene-marker">Start of scene</div>
        )}
        <EditorContent editor={editor} />
        {isScene && markers && !empty && <div className="scene-marker">End of scene</div>}
      </div>
      {toolbar && !menu && (
        <SelectionToolbar
          editor={editor}
          position={toolbar}
          containerRef={scrollRef}
          onAddComment={isScene ? () => void addCommentHere() : undefined}
        />
      )}
      {sizeTarget && !menu && (
        <SizeToolbar
          key={`${sizeTarget.target.kind}:${sizeTarget.target.pos}`}
          editor={editor}
          target={sizeTarget.target}
          initialPosition={sizeTarget.position}
          containerRef={scrollRef}
          onSliderFocus={(focused) => {
            sliderFocused.current = focused;
            if (!focused && !sizeTargetOf(editor)) setSizeTarget(null);
          }}
        />
      )}
      {ornamentPicker &&
        createPortal(
          <OrnamentPickerPanel
            title="Select ornament to insert..."
            value={null}
            placement={ornamentPicker.placement}
            importGlobalFirst
            onClose={closeOrnamentPicker}
            onChoose={(id) => {
              insertOrnament(id, ornamentPicker.inline);
            }}
          />,
          document.body,
        )}
      {menu && (
        <ContextMenu
          editor={editor}
          x={menu.x}
          y={menu.y}
          isScene={isScene}
          onClose={() => {
            setMenu(null);
          }}
          onSplitScene={() => void splitScene()}
          onInsertImage={() => fileInput.current?.click()}
          onInsertOrnament={openOrnamentPicker}
          onAddComment={() => void addCommentHere()}
        />
      )}
      {isScene && sceneId && (
        <CommentPopover editor={editor} sceneId={sceneId} flush={() => buffer.flush()} />
      )}
      <input
        ref={fileInput}
        type="file"
        accept={IMAGE_ACCEPT}
        hidden
        aria-label="Image file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void insertImageFile(file);
        }}
      />
    </div>
  );
}
