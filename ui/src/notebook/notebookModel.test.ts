import { describe, expect, it } from 'vitest';
import { readNotebookPayload } from '../stores/notebookStore';
import { deleteQuestion, folderRows, zoomIn, zoomOut, ZOOM_MAX, ZOOM_MIN } from './notebookModel';

const folder = (id: string, parentId: string | null, order = 0) => ({
  id,
  name: id,
  parentId,
  order,
  createdAt: '',
});

describe('notebook model', () => {
  it('lists folders depth first under their parents', () => {
    const rows = folderRows([
      folder('a', null),
      folder('b', 'a'),
      folder('c', null),
      folder('d', 'b'),
    ]);
    expect(rows.map((r) => `${r.folder.id}:${r.depth}`)).toEqual(['a:0', 'b:1', 'd:2', 'c:0']);
  });

  it('zooms by 1.25 between 0.25 and 3', () => {
    let zoom = 1;
    for (let i = 0; i < 20; i += 1) zoom = zoomIn(zoom);
    expect(zoom).toBe(ZOOM_MAX);
    for (let i = 0; i < 40; i += 1) zoom = zoomOut(zoom);
    expect(zoom).toBe(ZOOM_MIN);
    expect(zoomIn(1)).toBe(1.25);
  });

  it('asks the delete question in its exact words', () => {
    expect(deleteQuestion('Tides')).toBe(
      'Are you sure you want to delete "Tides"? This action cannot be undone.',
    );
  });

  it('reads the payload field by field and drops what is not an item', () => {
    const state = readNotebookPayload({
      items: [
        { id: 'a', title: 'A', tags: ['x', 3], itemType: 'attachment', attachment: 'bad' },
        { title: 'no id' },
      ],
      folders: [folder('f', null)],
      activeItemId: 'a',
      activeFolderId: 7,
      filteredItemIds: ['a'],
    });
    expect(state?.items).toHaveLength(1);
    expect(state?.items[0]?.tags).toEqual(['x']);
    expect(state?.items[0]?.attachmentPath).toBeNull();
    expect(state?.activeFolderId).toBeNull();
    expect(readNotebookPayload(null)).toBeNull();
  });
});
