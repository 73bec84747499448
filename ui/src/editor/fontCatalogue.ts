import { create } from 'zustand';
import { errorMessage } from '../bridge';
import { getStyleTables } from '../bridge/style';
import type { FontCatalogue, FontEntry } from '../bridge/types';

export type { FontCatalogue, FontEntry } from '../bridge/types';

interface FontCatalogueState {
  catalogue: FontCatalogue | null;
  error: string | null;
}

/** The curated fonts, read once from the core's style tables. */
export const useFontCatalogue = create<FontCatalogueState>()(() => ({
  catalogue: null,
  error: null,
}));

let reading: Promise<void> | null = null;

export function loadFontCatalogue(): Promise<void> {
  if (useFontCatalogue.getState().catalogue) return Promise.resolve();
  reading ??= getStyleTables()
    .then((tables) => {
      const catalogue = tables.fontCatalogue;
      if (!catalogue || !Array.isArray(catalogue.fonts)) {
        throw new Error('the font list is missing');
      }
      useFontCatalogue.setState({ catalogue, error: null });
    })
    .catch((error: unknown) => {
      useFontCatalogue.setState({ error: `The fonts could not be loaded: ${errorMessage(error)}` });
    })
    .finally(() => {
      reading = null;
    });
  return reading;
}

export interface FontGroup {
  id: string;
  label: string;
  fonts: FontEntry[];
}

/** The catalogue's fonts under their categories, each category ending with its generic entry. */
export function fontGroups(catalogue: FontCatalogue): FontGroup[] {
  const groups = catalogue.categories.map((category) => ({
    id: category.id,
    label: category.label,
    fonts: [
      ...catalogue.fonts.filter((font) => font.category === category.id),
      ...catalogue.generic.filter((font) => font.category === category.id),
    ],
  }));
  return groups.filter((group) => group.fonts.length > 0);
}

/** The CSS font list that shows a family as it will look: its fallback chain when known. */
export function fontPreviewFamily(catalogue: FontCatalogue | null, family: string): string {
  const entry = catalogue?.fonts.find((font) => font.id === family);
  return entry?.fallbackChain ?? family;
}
