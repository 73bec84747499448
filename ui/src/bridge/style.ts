import type { ResolvedStyle, StoredImage, StyleTables, StyleTarget } from './types';
import { invoke } from './index';

export const getStyleTables = (): Promise<StyleTables> => invoke('styleModel.getTables');

export const resolveStyle = (target: StyleTarget): Promise<ResolvedStyle> =>
  invoke('styleStore.resolve', { target });

/** Stores a picture in the project; answers its project-relative path. */
export const addImage = (fileName: string, bytes: string): Promise<StoredImage> =>
  invoke('assets.addImage', { fileName, bytes });
