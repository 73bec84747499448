import {
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type Announcements,
  type UniqueIdentifier,
} from '@dnd-kit/core';
import { sortableKeyboardCoordinates } from '@dnd-kit/sortable';

const screenReaderInstructions = {
  draggable:
    'To move this item, press Space or Enter. Use the arrow keys to move it, Space or Enter to drop it, Escape to cancel.',
};

/**
 * Sensors and spoken feedback shared by every list of the tree: pointer drags start after 8 px
 * so a click on a handle stays a click, and the keyboard can move rows as well.
 */
export function useTreeDnd(nameOf: (id: UniqueIdentifier) => string) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const announcements: Announcements = {
    onDragStart: ({ active }) => `Picked up ${nameOf(active.id)}.`,
    onDragOver: ({ active, over }) =>
      over
        ? `${nameOf(active.id)} is over ${nameOf(over.id)}.`
        : `${nameOf(active.id)} is no longer over a drop target.`,
    onDragEnd: ({ active, over }) =>
      over
        ? `${nameOf(active.id)} was dropped on ${nameOf(over.id)}.`
        : `${nameOf(active.id)} was dropped.`,
    onDragCancel: ({ active }) => `Moving ${nameOf(active.id)} was cancelled.`,
  };
  return { sensors, accessibility: { announcements, screenReaderInstructions } };
}
