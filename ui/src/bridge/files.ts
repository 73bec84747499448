import { invoke } from './index';

/** The recent-projects list as stored; callers keep only well-formed entries. */
export const getRecentProjects = () => invoke<unknown[]>('fileSystem.getRecentProjects', {});

export const removeRecentProject = (path: string) =>
  invoke<null>('fileSystem.removeRecentProject', { path });

export const getLastProjectDirectory = () =>
  invoke<string | null>('fileSystem.getLastProjectDirectory', {});
