import { invoke } from './index';
import type { ResolvedStyle, StyleTables, StyleTarget } from './types';

export const getStyleTables = () => invoke<StyleTables>('styleModel.getTables');

export const resolveStyle = (target: StyleTarget) =>
  invoke<ResolvedStyle>('styleStore.resolve', { target });

/** Stores a picture in the project; answers its project-relative path. */
export const addImage = (fileName: string, bytes: string) =>
  invoke<{ path: string }>('assets.addImage', { fileName, bytes });
