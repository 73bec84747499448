import { invoke } from './index';
import type {
  OrnamentCatalogue,
  OrnamentDisplayEntry,
  OrnamentRecord,
  OrnamentRemoveAnswer,
} from './types';

export const listOrnaments = () => invoke<OrnamentCatalogue>('ornaments.list');

export const searchOrnaments = (query: string, genre: string | null) =>
  invoke<{ ids: string[] }>('ornaments.search', genre ? { query, genre } : { query });

/** Adds a picture file as a custom ornament; `bytes` is base64. */
export const importCustomOrnament = (fileName: string, bytes: string, name: string) =>
  invoke<OrnamentRecord>(
    'ornaments.importCustom',
    name === '' ? { fileName, bytes } : { fileName, bytes, name },
  );

/** Without `confirm` an ornament in use is kept and the answer names where it is used. */
export const removeCustomOrnament = (id: string, confirm: boolean) =>
  invoke<OrnamentRemoveAnswer>('ornaments.removeCustom', confirm ? { id, confirm } : { id });

export const saveOrnamentToGlobal = (id: string) => invoke<unknown>('ornaments.global.add', { id });

/** Copies a global ornament into the project; the answer (an id) is checked by the caller. */
export const importGlobalOrnament = (id: string) =>
  invoke<unknown>('ornaments.global.importToProject', { id });

export const displayOrnaments = (ids: string[]) =>
  invoke<Record<string, OrnamentDisplayEntry | undefined>>('ornaments.display', { ids });
