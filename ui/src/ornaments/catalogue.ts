import { create } from 'zustand';
import { errorMessage } from '../bridge';
import { useEditorStore } from '../stores/editorStore';
import { displayCache, listOrnaments } from './api';
import type { OrnamentCatalogue, OrnamentRecord } from './types';

interface CatalogueState {
  catalogue: OrnamentCatalogue | null;
  byId: Map<string, OrnamentRecord>;
  loading: boolean;
  error: string | null;
}

/** The ornaments the core offers (built-in, generated, the project's and the global ones). */
export const useOrnamentCatalogue = create<CatalogueState>()(() => ({
  catalogue: null,
  byId: new Map(),
  loading: false,
  error: null,
}));

let current: Promise<void> | null = null;

/** Reads the list from the core; concurrent callers share one read. */
export function loadOrnamentCatalogue(): Promise<void> {
  if (current) return current;
  useOrnamentCatalogue.setState({ loading: true });
  current = listOrnaments()
    .then((catalogue) => {
      const byId = new Map<string, OrnamentRecord>();
      // The first entry with an id wins, as resolution does: built-in before custom.
      for (const record of catalogue.ornaments)
        if (!byId.has(record.id)) byId.set(record.id, record);
      useOrnamentCatalogue.setState({ catalogue, byId, loading: false, error: null });
      displayCache.forgetMissing();
    })
    .catch((error: unknown) => {
      useOrnamentCatalogue.setState({
        loading: false,
        error: `The ornaments could not be loaded: ${errorMessage(error)}`,
      });
    })
    .finally(() => {
      current = null;
    });
  return current;
}

/** Reads the list once; later calls reuse it. */
export function ensureOrnamentCatalogue(): Promise<void> {
  const { catalogue, error } = useOrnamentCatalogue.getState();
  if (catalogue || error) return Promise.resolve();
  return loadOrnamentCatalogue();
}

// The project's own ornaments live in the manuscript mirror: when they change (an import, a
// removal, another project opened), the list is read again.
let lastCustom: unknown = undefined;
useEditorStore.subscribe((state) => {
  const custom = state.state?.customOrnaments;
  if (custom === lastCustom) return;
  lastCustom = custom;
  if (useOrnamentCatalogue.getState().catalogue) void loadOrnamentCatalogue();
});
