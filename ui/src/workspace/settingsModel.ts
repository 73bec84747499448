import { arrayMove } from '@dnd-kit/sortable';

/** Each tab's categories, in the order the dialog lists them. */
export const APPLICATION_CATEGORIES = [
  'AI Writing',
  'Toolbar',
  'Editor',
  'Appearance',
  'Labels',
  'Units & Formatting',
  'Privacy',
] as const;
export const PROJECT_CATEGORIES = ['General', 'Scene Headers', 'Labels', 'Auto-Backup'] as const;

/** The four fields of a scene header, with what each shows. */
export const HEADER_FIELDS: Record<string, [string, string]> = {
  title: ['Title', 'Scene title'],
  location: ['Location', 'Where the scene takes place'],
  timeline: ['Timeline', 'Relative time marker'],
  date: ['Date', 'Calendar date'],
};
export const DEFAULT_HEADER_ORDER = ['title', 'location', 'timeline', 'date'];

/** The order after dragging `active` onto `over`; the same order when nothing moved. */
export function reorderedFields(order: readonly string[], active: string, over: string): string[] {
  const from = order.indexOf(active);
  const to = order.indexOf(over);
  if (from < 0 || to < 0 || from === to) return [...order];
  return arrayMove([...order], from, to);
}

/**
 * The choices of a list plus the stored value when the list does not hold it: a genre an
 * import brought as free text is shown as it is stored, never as if none were set.
 */
export function withStoredValue(
  choices: readonly { value: string; label: string }[],
  stored: string | null | undefined,
): { value: string; label: string }[] {
  if (!stored || choices.some((c) => c.value === stored)) return [...choices];
  return [...choices, { value: stored, label: stored }];
}

/** Label fields drop leading spaces as they are typed; the stored label is trimmed. */
export const dropLeadingSpaces = (value: string): string => value.replace(/^\s+/, '');
