import type { NotebookFolder } from '../bridge/notebook';

export const ZOOM_STEP = 1.25;
export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 3;

export const zoomIn = (zoom: number) => Math.min(ZOOM_MAX, zoom * ZOOM_STEP);
export const zoomOut = (zoom: number) => Math.max(ZOOM_MIN, zoom / ZOOM_STEP);

/** The folders in tree order, each with its depth; parents the core shows at the top. */
export function folderRows(
  folders: readonly NotebookFolder[],
): { folder: NotebookFolder; depth: number }[] {
  const rows: { folder: NotebookFolder; depth: number }[] = [];
  const visit = (parentId: string | null, depth: number) => {
    for (const folder of folders) {
      if (folder.parentId !== parentId) continue;
      rows.push({ folder, depth });
      visit(folder.id, depth + 1);
    }
  };
  visit(null, 0);
  return rows;
}

export const deleteQuestion = (title: string) =>
  `Are you sure you want to delete "${title}"? This action cannot be undone.`;
