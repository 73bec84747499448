export type OrnamentSource = 'builtin' | 'generated' | 'custom' | 'global';

export interface OrnamentRecord {
  id: string;
  name: string;
  type: string;
  previewText: string;
  tags: string[];
  genre: string[];
  defaultSize: number;
  source: OrnamentSource;
}

export interface Choice {
  id: string;
  label: string;
}

export interface OrnamentCatalogue {
  ornaments: OrnamentRecord[];
  categories: Choice[];
  genres: Choice[];
  presets: unknown[];
}

/** How the core says one ornament is drawn. */
export type OrnamentDisplayEntry =
  | { kind: 'svg'; markup: string }
  | { kind: 'text'; text: string }
  | { kind: 'image'; path?: string; url?: string };

export function isBuiltinSource(source: OrnamentSource): boolean {
  return source === 'builtin' || source === 'generated';
}
