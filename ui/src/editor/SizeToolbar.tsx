import type { Editor } from '@tiptap/react';
import type { ToolbarPosition } from './layout';
import { useEffect, useState, type RefObject } from 'react';
import {
  IMAGE_PRESETS,
  IMAGE_RANGE,
  ORNAMENT_PRESETS,
  ORNAMENT_RANGE,
  currentAlign,
  currentSize,
  placeAbove,
  presetActive,
  setNodeAttributes,
  setSize,
  type SizeTarget,
} from './sizing';

interface Props {
  editor: Editor;
  target: SizeTarget;
  containerRef: RefObject<HTMLElement | null>;
  /** Where the toolbar first sits, measured when the node was selected. */
  initialPosition: ToolbarPosition | null;
  /** The slider took or gave up the keyboard focus. */
  onSliderFocus: (focused: boolean) => void;
}

const ALIGNMENTS = [
  { value: 'left', label: 'Align left', glyph: '\u2190' },
  { value: 'center', label: 'Align center', glyph: '\u2194' },
  { value: 'right', label: 'Align right', glyph: '\u2192' },
];

/** Size and alignment of a selected ornament or image. */
export function SizeToolbar({
  editor,
  target,
  containerRef,
  initialPosition,
  onSliderFocus,
}: Props) {
  const [position, setPosition] = useState(initialPosition);
  useEffect(() => {
    // A new size moves the node's edges; the toolbar follows.
    const onTransaction = () => {
      setPosition(placeAbove(editor, target, containerRef.current));
    };
    editor.on('transaction', onTransaction);
    return () => {
      editor.off('transaction', onTransaction);
    };
  }, [editor, target, containerRef]);

  const size = currentSize(editor, target);
  if (size === null) return null;
  const isImage = target.kind === 'image';
  const presets = isImage ? IMAGE_PRESETS : ORNAMENT_PRESETS;
  const range = isImage ? IMAGE_RANGE : ORNAMENT_RANGE;
  const align = currentAlign(editor, target);
  const keep = (event: React.MouseEvent) => {
    event.preventDefault();
  };

  return (
    <div
      className="size-toolbar"
      role="toolbar"
      aria-label={isImage ? 'Image size' : 'Ornament size'}
      style={position ? { left: position.left, top: position.top } : undefined}
    >
      {target.kind !== 'ornamentInline' &&
        ALIGNMENTS.map((a) => (
          <button
            key={a.value}
            type="button"
            aria-label={a.label}
            title={a.label}
            aria-pressed={align === a.value}
            className={align === a.value ? 'is-active' : undefined}
            onMouseDown={keep}
            onClick={() => {
              setNodeAttributes(editor, target, { align: a.value });
            }}
          >
            {a.glyph}
          </button>
        ))}
      {target.kind !== 'ornamentInline' && <span className="toolbar-separator" />}
      {presets.map((preset) => {
        const active = presetActive(target.kind, size, preset.value);
        return (
          <button
            key={preset.label}
            type="button"
            aria-pressed={active}
            className={active ? 'is-active' : undefined}
            onMouseDown={keep}
            onClick={() => {
              setSize(editor, target, preset.value);
            }}
          >
            {preset.label}
          </button>
        );
      })}
      <input
        type="range"
        aria-label={isImage ? 'Image width' : 'Ornament size'}
        min={range.min}
        max={range.max}
        step={range.step}
        value={size}
        onFocus={() => {
          onSliderFocus(true);
        }}
        onBlur={() => {
          onSliderFocus(false);
        }}
        onChange={(event) => {
          setSize(editor, target, Number(event.target.value));
        }}
      />
    </div>
  );
}
