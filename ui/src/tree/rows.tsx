import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import type { ReactNode } from 'react';
import { formatWords } from './model';
import { GripIcon, TrashIcon } from './icons';

export function WordTotal({ words }: { words: number }) {
  if (!(words > 0)) return null;
  return <span className="tree-words">{formatWords(words)}</span>;
}

interface SortableRowProps {
  id: string;
  className: string;
  text: string;
  words: number;
  active: boolean;
  onOpen: () => void;
  /** Absent when the row may not be deleted. */
  deleteHint?: string;
  onDelete?: () => void;
  children?: ReactNode;
}

/** One draggable row: handle, the text that opens it, its word total and its delete action. */
export function SortableRow({
  id,
  className,
  text,
  words,
  active,
  onOpen,
  deleteHint,
  onDelete,
  children,
}: SortableRowProps) {
  const {
    attributes,
    listeners,
    setNodeRef,
    setActivatorNodeRef,
    transform,
    transition,
    isDragging,
  } = useSortable({ id });
  return (
    <li
      ref={setNodeRef}
      className={`tree-item${isDragging ? ' is-dragging' : ''}`}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      data-drag-id={id}
    >
      <div className={`tree-row ${className}${active ? ' is-active' : ''}`}>
        <button
          type="button"
          ref={setActivatorNodeRef}
          className="tree-row__handle"
          {...attributes}
          {...listeners}
          aria-label={`Move ${text}`}
        >
          <GripIcon />
        </button>
        <button
          type="button"
          className="tree-row__main"
          aria-current={active ? 'true' : undefined}
          onClick={onOpen}
        >
          <span className="tree-row__text">{text}</span>
          <WordTotal words={words} />
        </button>
        {deleteHint && onDelete ? (
          <button
            type="button"
            className="tree-row__action"
            title={deleteHint}
            aria-label={deleteHint}
            onClick={onDelete}
          >
            <TrashIcon />
          </button>
        ) : null}
      </div>
      {children}
    </li>
  );
}
