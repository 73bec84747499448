export type { BrowseEntry, EntryKind, FolderListing } from '../bridge/types';
export { browseFolder } from '../bridge/files';

/** Joins a folder and a name the way the host's paths are written. */
export function joinPath(folder: string, name: string): string {
  return folder.endsWith('/') ? `${folder}${name}` : `${folder}/${name}`;
}

/** The lower-case extension of a file name, without the dot; empty when there is none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function acceptsFile(name: string, extensions: readonly string[]): boolean {
  return extensions.length === 0 || extensions.includes(extensionOf(name));
}

/** Short names for the shortcut buttons: "Home" for the home folder, else the last segment. */
export function rootLabel(root: string, index: number): string {
  if (index === 0) return 'Home';
  const segments = root.split('/').filter(Boolean);
  return segments[segments.length - 1] ?? root;
}

/** The name a new file gets: the first accepted extension is added when it has none of them. */
export function savedName(typed: string, extensions: readonly string[]): string {
  const name = typed.trim();
  const first = extensions[0];
  if (!name || first === undefined || acceptsFile(name, extensions)) return name;
  return `${name}.${first}`;
}

/** Why a typed file name cannot be used, or null. */
export function fileNameProblem(typed: string): string | null {
  const name = typed.trim();
  if (name.includes('/') || name.includes('\\')) return 'A file name cannot contain "/" or "\\".';
  if (name === '.' || name === '..') return 'Choose another file name.';
  return null;
}
