import type { OrnamentRecord } from '../ornaments';
import {
  number,
  text,
  type Ornamentation,
  type OrnamentPosition,
} from '../ornaments/ornamentation';

/** The stored field `ornamentOverrides`: null, or up to two sparse groups. */
export type OverrideGroup = 'chapter_title' | 'scene_break';
export type Overrides = Partial<Record<OverrideGroup, Record<string, unknown>>>;

/** The heading positions in the order the panel lists them. */
export const TITLE_POSITIONS: readonly OrnamentPosition[] = ['Above', 'Left', 'Right', 'Below'];

export const SIZE_LIMITS = { min: 0.5, max: 3, step: 0.1 } as const;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The groups of a stored field; anything that is not an object counts as no overrides. */
export function readOverrides(stored: unknown): Overrides {
  if (!isObject(stored)) return {};
  const out: Overrides = {};
  for (const group of ['chapter_title', 'scene_break'] as const) {
    const value = stored[group];
    if (isObject(value) && Object.keys(value).length > 0) out[group] = value;
  }
  return out;
}

export function hasOverrides(stored: unknown): boolean {
  return Object.keys(readOverrides(stored)).length > 0;
}

/** Keys of one heading position: its ornament, flips and size. */
export const titleKeys = (position: OrnamentPosition) => ({
  ornament: `ornament${position}`,
  flipH: `ornament${position}FlipH`,
  flipV: `ornament${position}FlipV`,
  size: `ornamentSize${position}`,
});

export const sceneBreakKeys = {
  ornament: 'ornament',
  flipH: 'ornamentFlipH',
  flipV: 'ornamentFlipV',
  size: 'ornamentSize',
} as const;

/**
 * A picker's placeholder: the book's ornament there as "{previewText} {name} (book)", its bare
 * id when the library does not know it, or "None" when the book sets none.
 */
export function bookPlaceholder(
  bookValue: unknown,
  byId: ReadonlyMap<string, OrnamentRecord>,
): string {
  const id = text(bookValue);
  if (!id) return 'None';
  const record = byId.get(id);
  if (!record) return id;
  return `${record.previewText} ${record.name} (book)`;
}

/** The slider's default for a heading position: the book's size there, else its group size. */
export function titleSizeDefault(book: Ornamentation, position: OrnamentPosition): number {
  return number(book[`ornamentSize${position}`]) ?? number(book.ornamentSize) ?? 1;
}

/** A heading position offers a size once the chapter or the book puts an ornament there. */
export function showsTitleSize(
  chapter: Record<string, unknown> | undefined,
  book: Ornamentation,
  position: OrnamentPosition,
): boolean {
  const key = `ornament${position}`;
  return text(chapter?.[key]) !== null || text(book[key]) !== null;
}

export function sceneBreakSizeDefault(book: Ornamentation): number {
  return number(book.ornamentSize) ?? 1;
}

/** The slider's value kept inside its range and on its steps. */
export function clampSize(value: number): number {
  const stepped = Math.round(value / SIZE_LIMITS.step) * SIZE_LIMITS.step;
  return Math.min(SIZE_LIMITS.max, Math.max(SIZE_LIMITS.min, Number(stepped.toFixed(1))));
}

/** "1.5x": one decimal, as the slider shows it. */
export function formatSize(value: number): string {
  return `${value.toFixed(1)}x`;
}
