import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorSnapshot } from '../stores/editorTypes';
import { chapter, part, scene, section, snapshot, threePartBook } from './fixture';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { ManuscriptTree } = await import('./ManuscriptTree');
const { useEditorStore } = await import('../stores/editorStore');
const { useDialogStore } = await import('../stores/dialogStore');

const NBSP = '\u00a0';
let labels: Record<string, string> = {
  part: 'Part',
  chapter: 'Chapter',
  scene: 'Scene',
  parts: 'Parts',
  chapters: 'Chapters',
  scenes: 'Scenes',
};

function mount(state: EditorSnapshot) {
  useEditorStore.setState({ loaded: true, state });
  return render(<ManuscriptTree />);
}

const setState = (state: EditorSnapshot) => {
  act(() => {
    useEditorStore.setState({ loaded: true, state });
  });
};

const commands = () => invoke.mock.calls.filter(([name]) => name !== 'editorStore.getLabels');

beforeEach(() => {
  invoke.mockImplementation((command) =>
    Promise.resolve(command === 'editorStore.getLabels' ? labels : null),
  );
});

afterEach(() => {
  invoke.mockReset();
  useEditorStore.setState({ loaded: false, state: null });
  useDialogStore.setState({ notice: null });
  labels = {
    part: 'Part',
    chapter: 'Chapter',
    scene: 'Scene',
    parts: 'Parts',
    chapters: 'Chapters',
    scenes: 'Scenes',
  };
});

const rowTexts = (container: HTMLElement) =>
  Array.from(container.querySelectorAll('.tree-row__text')).map((e) => e.textContent);

describe('manuscript tree layout', () => {
  it('shows part headers, chapters, the active chapter’s scenes and the add actions', () => {
    mount(threePartBook());
    const body = screen.getByRole('region', { name: 'Body Matter' });
    expect(rowTexts(body)).toEqual([
      `Part 1:${NBSP}Beginnings`,
      `Prologue:${NBSP}Before`,
      `Chapter 1:${NBSP}The Dark Forest`,
      'Scene 1',
      'Scene 2: Night',
      'Part 2',
      'Chapter 2',
      'Part 3',
    ]);
    expect(
      within(body)
        .getAllByRole('button', { name: /^\+ Add/ })
        .map((b) => b.textContent),
    ).toEqual(['+ Add Scene', '+ Add Chapter', '+ Add Chapter', '+ Add Chapter', '+ Add Part']);
    // Word totals: part A 1,240, chapter 1 1,200, the scenes 500 and 700; the body 1,240.
    expect(within(body).getAllByText('1,240')).toHaveLength(2);
    expect(within(body).getByText('1,200')).toBeTruthy();
    expect(within(body).queryByText('0')).toBeNull();
  });

  it('lists chapters without part headers when there is one part', () => {
    const state = snapshot({
      parts: [part('p1', 'Only')],
      chapters: [chapter('a', 'p1'), chapter('b', 'p1', { chapterType: 'epilogue' })],
      scenes: [scene('1', 'a', 0), scene('2', 'b', 0)],
    });
    const { container } = mount(state);
    expect(rowTexts(container)).toEqual(['Chapter 1', 'Epilogue']);
    expect(screen.getByRole('button', { name: '+ Add Chapter' })).toBeTruthy();
    expect(screen.getByRole('button', { name: '+ Add Part' })).toBeTruthy();
  });

  it('hides a collapsed part’s chapters and toggles it on the core', async () => {
    mount(threePartBook({ collapsedPartIds: ['pA'] }));
    const body = screen.getByRole('region', { name: 'Body Matter' });
    expect(rowTexts(body)).toEqual([`Part 1:${NBSP}Beginnings`, 'Part 2', 'Chapter 2', 'Part 3']);
    await userEvent.click(screen.getByRole('button', { name: /Part 1/, expanded: false }));
    expect(commands()).toEqual([['editorStore.togglePartCollapsed', { partId: 'pA' }]]);
  });

  it('numbers part headers by the groups that have a part, after a chapter moved away', () => {
    // The only chapter of the first part now sits in the second; the empty part comes last.
    const state = snapshot({
      parts: [part('p1', ''), part('p2', '')],
      chapters: [chapter('b', 'p2'), chapter('a', 'p2')],
      scenes: [scene('1', 'a', 0), scene('2', 'b', 0)],
    });
    const { container } = mount(state);
    expect(rowTexts(container)).toEqual(['Part 1', 'Chapter 1', 'Chapter 2', 'Part 2']);
    const headers = container.querySelectorAll('.tree-part');
    expect(headers[1]?.textContent).toContain('+ Add Chapter');
  });

  it('uses the labels the core resolves and asks again when the project’s labels change', async () => {
    labels = { ...labels, part: 'Act', chapter: 'Sequence', scene: 'Beat', scenes: 'Beats' };
    const { container } = mount(threePartBook());
    await waitFor(() => {
      expect(rowTexts(container)).toContain(`Sequence 2:${NBSP}chapter 2`);
    });
    expect(screen.getByRole('button', { name: '+ Add Beat' })).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Delete sequence' })).toHaveLength(3);
    labels = { ...labels, chapter: 'Room' };
    setState(threePartBook({ projectLabels: { chapter: 'Room' } }));
    await waitFor(() => {
      expect(rowTexts(container)).toContain(`Room 2:${NBSP}chapter 2`);
    });
    expect(invoke.mock.calls.filter(([n]) => n === 'editorStore.getLabels')).toHaveLength(2);
  });

  it('shows the section rows and hides the add action once every type is used', () => {
    const front = [
      'title-page',
      'copyright',
      'dedication',
      'epigraph',
      'preface',
      'foreword',
      'acknowledgments',
      'table-of-contents',
    ].map((type, i) => section(`f${String(i)}`, type, 'front', 7 - i, i === 2 ? 1234 : 0));
    mount(snapshot({ frontMatter: front, expandedNavGroup: 'front' }));
    const group = screen.getByRole('region', { name: 'Front Matter' });
    expect(rowTexts(group)[0]).toBe('Table of Contents');
    expect(within(group).getAllByText('1,234')).toHaveLength(2);
    expect(within(group).queryByRole('button', { name: '+ Add Front Matter' })).toBeNull();
  });

  it('says so when no project is open', () => {
    useEditorStore.setState({ loaded: false, state: null });
    render(<ManuscriptTree />);
    expect(screen.getByText('No project is open.')).toBeTruthy();
  });
});

describe('groups and selection', () => {
  it('expands one group at a time and collapses the open one', async () => {
    mount(threePartBook({ activeChapterId: null, activeSceneId: null }));
    expect(screen.queryByRole('button', { name: '+ Add Front Matter' })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Front Matter' }));
    await userEvent.click(screen.getByRole('button', { name: /^Body Matter/ }));
    expect(commands()).toEqual([
      ['editorStore.setExpandedNavGroup', { group: 'front' }],
      ['editorStore.setExpandedNavGroup', { group: null }],
    ]);
  });

  it('marks the group that holds what the editor shows', () => {
    const { container } = mount(
      snapshot({
        backMatter: [section('b1', 'notes', 'back', 0)],
        activeSectionId: 'b1',
        activeSectionCategory: 'back',
        expandedNavGroup: null,
      }),
    );
    const active = Array.from(container.querySelectorAll('.tree-group.is-active'));
    expect(active.map((g) => g.getAttribute('aria-label'))).toEqual(['Back Matter']);
  });

  it('opens chapters, scenes and sections, returning to the writing view', async () => {
    mount(
      threePartBook({
        activeView: 'outline',
        frontMatter: [section('f1', 'dedication', 'front', 0)],
      }),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Chapter 2' }));
    await userEvent.click(screen.getByRole('button', { name: /^Scene 2: Night/ }));
    await waitFor(() => {
      expect(commands()).toHaveLength(3);
    });
    expect(commands()).toEqual([
      ['editorStore.setActiveChapter', { id: 'c2' }],
      ['editorStore.setActiveScene', { id: 's1b' }],
      ['editorStore.navigateToView', { view: 'write' }],
    ]);
  });

  it('opens a section in its category', async () => {
    mount(
      snapshot({
        frontMatter: [section('f1', 'dedication', 'front', 0)],
        expandedNavGroup: 'front',
      }),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Dedication' }));
    expect(commands()).toEqual([['editorStore.setActiveSection', { id: 'f1', category: 'front' }]]);
  });

  it('adds parts, chapters, scenes and sections', async () => {
    mount(threePartBook({ backMatter: [section('b1', 'notes', 'back', 0)] }));
    await userEvent.click(screen.getByRole('button', { name: '+ Add Scene' }));
    await userEvent.click(screen.getAllByRole('button', { name: '+ Add Chapter' })[1]!);
    await userEvent.click(screen.getByRole('button', { name: '+ Add Part' }));
    expect(commands()).toEqual([
      ['editorStore.addScene', { chapterId: 'c1', insertAfterSceneId: 's1b' }],
      ['editorStore.addChapter', { partId: 'pB' }],
      ['editorStore.addPart', {}],
    ]);
  });

  it('offers the free section types and closes the menu on an outside press', async () => {
    mount(
      snapshot({
        backMatter: [section('b1', 'notes', 'back', 0), section('b2', 'afterword', 'back', 1)],
        expandedNavGroup: 'back',
      }),
    );
    await userEvent.click(screen.getByRole('button', { name: '+ Add Back Matter' }));
    const menu = screen.getByRole('menu');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((i) => i.textContent),
    ).toEqual(['About the Author', 'Bibliography', 'Appendices']);
    await userEvent.click(screen.getByRole('region', { name: 'Front Matter' }));
    expect(screen.queryByRole('menu')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: '+ Add Back Matter' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Bibliography' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(commands().at(-1)).toEqual([
      'editorStore.addSection',
      { category: 'back', type: 'bibliography' },
    ]);
  });

  it('closes the add menu when the list scrolls', async () => {
    mount(snapshot({ expandedNavGroup: 'front' }));
    await userEvent.click(screen.getByRole('button', { name: '+ Add Front Matter' }));
    expect(screen.getByRole('menu')).toBeTruthy();
    const list = document.querySelector('.tree-group__body')!;
    act(() => {
      list.dispatchEvent(new Event('scroll'));
    });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('tells the author when an operation fails', async () => {
    invoke.mockImplementation((command) =>
      command === 'editorStore.addPart'
        ? Promise.reject(new Error('No project is open.'))
        : Promise.resolve(command === 'editorStore.getLabels' ? labels : null),
    );
    mount(threePartBook());
    await userEvent.click(screen.getByRole('button', { name: '+ Add Part' }));
    await waitFor(() => {
      expect(useDialogStore.getState().notice?.message).toBe('No project is open.');
    });
  });
});

describe('delete dialogs', () => {
  it('offers no delete for the only scene of a chapter, and asks without a switch', async () => {
    mount(threePartBook({ activeChapterId: 'c2', activeSceneId: 's2' }));
    expect(screen.queryByRole('button', { name: 'Delete scene' })).toBeNull();
    const row = screen.getByRole('button', { name: 'Chapter 2' }).closest('.tree-row')!;
    await userEvent.click(
      within(row as HTMLElement).getByRole('button', { name: 'Delete chapter' }),
    );
    const dialog = screen.getByRole('alertdialog', { name: 'Delete Chapter' });
    expect(
      within(dialog).getByText(
        'Are you sure you want to delete “chapter 2”? This action cannot be undone.',
      ),
    ).toBeTruthy();
    expect(within(dialog).queryByRole('switch')).toBeNull();
    expect(within(dialog).getByRole<HTMLButtonElement>('button', { name: 'Delete' }).disabled).toBe(
      false,
    );
  });

  it('keeps a part delete disabled until the switch is on, then deletes and closes', async () => {
    let finish: (value: unknown) => void = () => undefined;
    invoke.mockImplementation((command) => {
      if (command === 'editorStore.deletePart') return new Promise((resolve) => (finish = resolve));
      return Promise.resolve(command === 'editorStore.getLabels' ? labels : null);
    });
    mount(threePartBook());
    const header = screen.getByRole('button', { name: /Part 1/ }).closest('.tree-row')!;
    await userEvent.click(
      within(header as HTMLElement).getByRole('button', { name: 'Delete part' }),
    );
    const dialog = screen.getByRole('alertdialog', { name: 'Delete Part' });
    expect(
      within(dialog).getByText(
        'Are you sure you want to delete “Beginnings”? This action cannot be undone.',
      ),
    ).toBeTruthy();
    const toggle = within(dialog).getByRole('switch', {
      name: 'I understand this will permanently delete 2 chapters, 3 scenes, and 1,240 words',
    });
    const confirm = within(dialog).getByRole<HTMLButtonElement>('button', { name: 'Delete' });
    expect(confirm.disabled).toBe(true);
    await userEvent.click(confirm);
    expect(commands()).toEqual([]);
    await userEvent.click(toggle);
    expect(confirm.disabled).toBe(false);
    await userEvent.click(confirm);
    expect(commands()).toEqual([['editorStore.deletePart', { id: 'pA' }]]);
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    await act(async () => {
      finish(true);
      await Promise.resolve();
    });
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('starts with the switch off every time and cancels without deleting', async () => {
    mount(threePartBook());
    const row = screen.getByRole('button', { name: /^Chapter 1/ }).closest('.tree-row')!;
    const open = () =>
      userEvent.click(within(row as HTMLElement).getByRole('button', { name: 'Delete chapter' }));
    await open();
    const text = 'I understand this will permanently delete 2 scenes and 1,200 words';
    await userEvent.click(screen.getByRole('switch', { name: text }));
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    await open();
    expect(screen.getByRole<HTMLInputElement>('switch', { name: text }).checked).toBe(false);
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(commands()).toEqual([]);
  });

  it('deletes a scene and a section after asking', async () => {
    mount(threePartBook({ frontMatter: [section('f1', 'epigraph', 'front', 0)] }));
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete scene' })[1]!);
    const dialog = screen.getByRole('alertdialog', { name: 'Delete Scene' });
    expect(
      within(dialog).getByText(
        'Are you sure you want to delete "Scene 2: Night"? This action cannot be undone.',
      ),
    ).toBeTruthy();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => {
      expect(screen.queryByRole('alertdialog')).toBeNull();
    });
    setState(
      threePartBook({
        frontMatter: [section('f1', 'epigraph', 'front', 0)],
        expandedNavGroup: 'front',
      }),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Delete section' }));
    const sectionDialog = screen.getByRole('alertdialog', { name: 'Delete Section' });
    expect(
      within(sectionDialog).getByText(
        'Are you sure you want to delete "Epigraph"? This action cannot be undone.',
      ),
    ).toBeTruthy();
    await userEvent.click(within(sectionDialog).getByRole('button', { name: 'Delete' }));
    expect(commands()).toEqual([
      ['editorStore.deleteScene', { id: 's1b' }],
      ['editorStore.deleteSection', { id: 'f1' }],
    ]);
  });

  it('keeps the dialog open with the reason when the delete fails', async () => {
    invoke.mockImplementation((command) => {
      if (command === 'editorStore.deleteScene') return Promise.resolve(false);
      if (command === 'editorStore.deleteSection')
        return Promise.reject(new Error('The disk is full.'));
      return Promise.resolve(command === 'editorStore.getLabels' ? labels : null);
    });
    mount(threePartBook({ frontMatter: [section('f1', 'epigraph', 'front', 0)] }));
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete scene' })[0]!);
    await userEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The scene could not be deleted.');
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    setState(
      threePartBook({
        frontMatter: [section('f1', 'epigraph', 'front', 0)],
        expandedNavGroup: 'front',
      }),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Delete section' }));
    await userEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The disk is full.');
    expect(screen.getByRole('alertdialog', { name: 'Delete Section' })).toBeTruthy();
  });
});

describe('dragging with the keyboard', () => {
  // jsdom lays nothing out: rows get stacked 30 px boxes in document order so the sensors and
  // the collision detection have something to measure.
  beforeEach(() => {
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (
      this: Element,
    ) {
      const rows = Array.from(document.querySelectorAll('[data-drag-id]'));
      const index = rows.indexOf(this);
      const top = index < 0 ? 0 : index * 30;
      const height = index < 0 ? 0 : 30;
      return {
        x: 0,
        y: top,
        top,
        left: 0,
        width: 200,
        height,
        right: 200,
        bottom: top + height,
        toJSON: () => ({}),
      };
    });
  });

  const drag = async (handle: string | RegExp, keys: string) => {
    screen.getByRole('button', { name: handle }).focus();
    await userEvent.keyboard(`[Space]${keys}[Space]`);
  };

  it('moves a chapter before a chapter of another part', async () => {
    mount(threePartBook({ activeChapterId: null, activeSceneId: null }));
    await drag(/^Move Chapter 2/, '{ArrowUp}{ArrowUp}');
    await waitFor(() => {
      expect(commands()).toEqual([
        ['editorStore.moveChapterToPart', { id: 'c2', partId: 'pA' }],
        ['editorStore.reorderChapters', { activeId: 'c2', overId: 'c1' }],
      ]);
    });
  });

  it('moves a chapter to the end of a part dropped on its header', async () => {
    mount(threePartBook({ activeChapterId: null, activeSceneId: null }));
    await drag(/^Move Chapter 1/, '{ArrowDown}');
    await waitFor(() => {
      expect(commands()).toEqual([
        ['editorStore.moveChapterToPartEnd', { id: 'c1', partId: 'pB' }],
      ]);
    });
  });

  it('reorders scenes and sections within their own list', async () => {
    mount(
      threePartBook({
        frontMatter: [
          section('f1', 'title-page', 'front', 0),
          section('f2', 'epigraph', 'front', 1),
        ],
      }),
    );
    await drag('Move Scene 2: Night', '{ArrowUp}');
    await waitFor(() => {
      expect(commands()).toEqual([
        ['editorStore.reorderScenes', { activeId: 's1b', overId: 's1a' }],
      ]);
    });
    setState(
      threePartBook({
        frontMatter: [
          section('f1', 'title-page', 'front', 0),
          section('f2', 'epigraph', 'front', 1),
        ],
        expandedNavGroup: 'front',
      }),
    );
    await drag('Move Title Page', '{ArrowDown}');
    await waitFor(() => {
      expect(commands().at(-1)).toEqual([
        'editorStore.reorderSections',
        { category: 'front', activeId: 'f1', overId: 'f2' },
      ]);
    });
  });
});
