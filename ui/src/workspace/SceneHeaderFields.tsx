import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import type { ReactNode } from 'react';
import { HEADER_FIELDS, reorderedFields } from './settingsModel';

function SortableField({ field, children }: { field: string; children: ReactNode }) {
  const {
    attributes,
    listeners,
    setNodeRef,
    setActivatorNodeRef,
    transform,
    transition,
    isDragging,
  } = useSortable({ id: field });
  const [name] = HEADER_FIELDS[field] ?? [field];
  return (
    <li
      ref={setNodeRef}
      className={`header-fields__item${isDragging ? ' is-dragging' : ''}`}
      style={{ transform: CSS.Transform.toString(transform), transition }}
    >
      <button
        ref={setActivatorNodeRef}
        type="button"
        className="icon-button header-fields__handle"
        aria-label={`Move ${name}`}
        {...attributes}
        {...listeners}
      >
        ⠿
      </button>
      {children}
    </li>
  );
}

/**
 * The scene header's fields in their order, each dragged by its handle (a drag starts after
 * 5 px, so a click stays a click) or moved with the keyboard.
 */
export function SceneHeaderFields({
  order,
  onReorder,
  renderToggle,
}: {
  order: readonly string[];
  onReorder: (order: string[]) => void;
  renderToggle: (field: string, name: string) => ReactNode;
}) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    onReorder(reorderedFields(order, String(active.id), String(over.id)));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={[...order]} strategy={verticalListSortingStrategy}>
        <ul className="header-fields">
          {order.map((field) => {
            const [name, hint] = HEADER_FIELDS[field] ?? [field, ''];
            return (
              <SortableField key={field} field={field}>
                <span className="header-fields__name">{name}</span>
                <span className="header-fields__hint">{hint}</span>
                {renderToggle(field, name)}
              </SortableField>
            );
          })}
        </ul>
      </SortableContext>
    </DndContext>
  );
}
