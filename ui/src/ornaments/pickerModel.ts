import { isBuiltinSource, type Choice, type OrnamentRecord } from './types';

/** Tiles a grid shows before it offers "Show all". */
export const GRID_LIMIT = 100;
export const POPUP_WIDTH = 480;
export const POPUP_MAX_HEIGHT = 400;

export interface PickerSources {
  builtin: OrnamentRecord[];
  custom: OrnamentRecord[];
  global: OrnamentRecord[];
}

export function splitBySource(records: readonly OrnamentRecord[]): PickerSources {
  const out: PickerSources = { builtin: [], custom: [], global: [] };
  for (const record of records) {
    if (isBuiltinSource(record.source)) out.builtin.push(record);
    else if (record.source === 'custom') out.custom.push(record);
    else out.global.push(record);
  }
  return out;
}

/** The id a global entry gets in a project. */
export function localIdOfGlobal(id: string): string {
  return id.startsWith('global-') ? id.slice('global-'.length) : id;
}

/** Global entries the project does not already hold as its own. */
export function globalCandidates(sources: PickerSources): OrnamentRecord[] {
  const custom = new Set(sources.custom.map((record) => record.id));
  return sources.global.filter((record) => !custom.has(localIdOfGlobal(record.id)));
}

export interface CategorySection {
  id: string;
  label: string;
  items: OrnamentRecord[];
}

/** One section per category holding built-ins, by label; an ornament sits in each of its own. */
export function categorySections(
  builtins: readonly OrnamentRecord[],
  categories: readonly Choice[],
): CategorySection[] {
  const sections = categories.map((category) => ({
    id: category.id,
    label: category.label,
    items: builtins.filter((record) => record.tags.includes(category.id)),
  }));
  return sections
    .filter((section) => section.items.length > 0)
    .sort((a, b) => a.label.localeCompare(b.label));
}

/** The first of the chosen ornament's categories that has a section, else none. */
export function initialSection(
  value: string | null,
  byId: ReadonlyMap<string, OrnamentRecord>,
  sections: readonly CategorySection[],
): string | null {
  const record = value ? byId.get(value) : undefined;
  if (!record) return null;
  const open = new Set(sections.map((section) => section.id));
  return record.tags.find((tag) => open.has(tag)) ?? null;
}

/** Search answers in picker order: built-ins, then the project's, then the global ones. */
export function orderMatches(ids: readonly string[], sources: PickerSources): OrnamentRecord[] {
  const wanted = new Set(ids);
  return [...sources.builtin, ...sources.custom, ...sources.global].filter((record) =>
    wanted.has(record.id),
  );
}

export function stripExtension(fileName: string): string {
  const base = fileName.split(/[\\/]/).pop() ?? fileName;
  const dot = base.lastIndexOf('.');
  return dot > 0 ? base.slice(0, dot) : base;
}

export const ORNAMENT_IMAGE_EXTENSIONS = ['svg', 'png', 'jpg', 'jpeg', 'webp'];

export function isOrnamentImageFile(fileName: string): boolean {
  const dot = fileName.lastIndexOf('.');
  return dot >= 0 && ORNAMENT_IMAGE_EXTENSIONS.includes(fileName.slice(dot + 1).toLowerCase());
}

export interface Placement {
  left: number;
  maxHeight: number;
  /** Distance from the window's top, when the popup opens downwards. */
  top?: number;
  /** Distance from the window's bottom, when it opens upwards. */
  bottom?: number;
}

/**
 * Below the anchor, unless less than a full popup fits there and more than one fits above;
 * kept 12 px inside the window's right edge and at least 8 px from its left.
 */
export function popupPlacement(
  anchor: { top: number; bottom: number; left: number },
  viewport: { width: number; height: number },
): Placement {
  const below = viewport.height - anchor.bottom;
  const above = anchor.top;
  const openAbove = below < POPUP_MAX_HEIGHT && above > POPUP_MAX_HEIGHT;
  const left = Math.max(8, Math.min(anchor.left, viewport.width - POPUP_WIDTH - 12));
  if (openAbove) {
    return { left, bottom: viewport.height - anchor.top, maxHeight: POPUP_MAX_HEIGHT };
  }
  return {
    left,
    top: anchor.bottom,
    maxHeight: Math.min(POPUP_MAX_HEIGHT, Math.max(160, below - 8)),
  };
}
