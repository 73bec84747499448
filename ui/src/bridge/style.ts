import type { ResolvedStyle, StoredImage, StyleTables, StyleTarget } from './types';
import { invokeUntyped } from './untyped';

export const getStyleTables = (): Promise<StyleTables> => invokeUntyped('styleModel.getTables');

export const resolveStyle = (target: StyleTarget): Promise<ResolvedStyle> =>
  invokeUntyped('styleStore.resolve', { target });

/** Stores a picture in the project; answers its project-relative path. */
export const addImage = (fileName: string, bytes: string): Promise<StoredImage> =>
  invokeUntyped('assets.addImage', { fileName, bytes });
