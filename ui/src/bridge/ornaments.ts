import { invoke } from './index';
import type {
  OrnamentCatalogue,
  OrnamentDisplayEntry,
  OrnamentRecord,
  OrnamentRemoveAnswer,
  OrnamentSearchAnswer,
} from './types';

export const listOrnaments = (): Promise<OrnamentCatalogue> => invoke('ornaments.list');

export const searchOrnaments = (
  query: string,
  genre: string | null,
): Promise<OrnamentSearchAnswer> =>
  invoke('ornaments.search', genre ? { query, genre } : { query });

/** Adds a picture file as a custom ornament; `bytes` is base64. */
export const importCustomOrnament = (
  fileName: string,
  bytes: string,
  name: string,
): Promise<OrnamentRecord> =>
  invoke('ornaments.importCustom', name === '' ? { fileName, bytes } : { fileName, bytes, name });

/** Without `confirm` an ornament in use is kept and the answer names where it is used. */
export const removeCustomOrnament = (id: string, confirm: boolean): Promise<OrnamentRemoveAnswer> =>
  invoke('ornaments.removeCustom', confirm ? { id, confirm } : { id });

export const saveOrnamentToGlobal = (id: string): Promise<unknown> =>
  invoke('ornaments.global.add', { id });

/** Copies a global ornament into the project; the answer (an id) is checked by the caller. */
export const importGlobalOrnament = (id: string): Promise<unknown> =>
  invoke('ornaments.global.importToProject', { id });

export const displayOrnaments = (
  ids: string[],
): Promise<Record<string, OrnamentDisplayEntry | undefined>> =>
  invoke('ornaments.display', { ids });
