import { create } from 'zustand';
import { getRailItems } from '../bridge/editor';
import type { RailItemInfo } from '../bridge/types';

/** One rail item of the core's view table ("editorStore.getRailItems"). */
export type { RailItemInfo } from '../bridge/types';

/** The views this interface can show; each feature adds its view here when it exists. */
export const BUILT_VIEWS: ReadonlySet<string> = new Set([
  'write',
  'characters',
  'locations',
  'notebook',
]);

/** The rail items to draw, in the core's order: those with at least one view that exists. */
export function visibleRailItems(
  items: readonly RailItemInfo[],
  built: ReadonlySet<string> = BUILT_VIEWS,
): RailItemInfo[] {
  return items.filter((item) => item.views.some((view) => built.has(view)));
}

/**
 * The view to draw: the active one when it exists, else the first existing view of its rail
 * item (a view not built yet never shows a blank), else the writing view.
 */
export function shownView(
  activeView: string,
  activeRailItem: string,
  items: readonly RailItemInfo[],
  built: ReadonlySet<string> = BUILT_VIEWS,
): string {
  if (built.has(activeView)) return activeView;
  const owner =
    items.find((item) => item.views.includes(activeView)) ??
    items.find((item) => item.id === activeRailItem);
  return owner?.views.find((view) => built.has(view)) ?? 'write';
}

interface RailState {
  items: RailItemInfo[] | null;
  error: string | null;
}

export const useRailItems = create<RailState>()(() => ({ items: null, error: null }));

let loading: Promise<void> | null = null;

/** Reads the table once; it does not change while the application runs. */
export function ensureRailItems(): Promise<void> {
  if (useRailItems.getState().items) return Promise.resolve();
  loading ??= getRailItems()
    .then((items) => {
      useRailItems.setState({ items, error: null });
    })
    .catch((error: unknown) => {
      console.error('[rail] The view table could not be read:', error);
      useRailItems.setState({ error: 'The workspace views could not be listed.' });
    })
    .finally(() => {
      loading = null;
    });
  return loading;
}
