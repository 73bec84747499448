import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { SnapshotPanel } = await import('./SnapshotPanel');
const { renamedLabel } = await import('./snapshotLabels');

const SNAPSHOTS = [
  {
    id: 'n2',
    sceneId: 's1',
    label: 'Before the storm',
    wordCount: 120,
    createdAt: '2026-12-15T09:00:00.000Z',
    trigger: 'manual',
  },
  {
    id: 'n1',
    sceneId: 's1',
    label: 'First draft',
    wordCount: 90,
    createdAt: '2026-12-14T09:00:00.000Z',
    trigger: 'manual',
  },
];

const WORD_DIFF = {
  segments: [
    { kind: 'equal', text: 'The rain', shown: 'The rain' },
    { kind: 'insert', text: 'fell hard', shown: 'fell hard' },
  ],
  insertedWords: 2,
  deletedWords: 0,
  unchanged: false,
};
const PARAGRAPH_DIFF = {
  segments: [
    { kind: 'delete', text: 'The rain', shown: 'The rain' },
    { kind: 'insert', text: 'The rain fell hard', shown: 'The rain fell hard' },
  ],
  insertedWords: 4,
  deletedWords: 2,
  unchanged: false,
};

let diffMode = 'word';

beforeEach(() => {
  diffMode = 'word';
  invoke.mockImplementation((command, args = {}) => {
    switch (command) {
      case 'snapshotStore.loadSnapshots':
        return Promise.resolve(SNAPSHOTS);
      case 'snapshotStore.getState':
        return Promise.resolve({ diffMode });
      case 'snapshotStore.setDiffMode':
        diffMode = String(args.mode);
        return Promise.resolve(null);
      case 'snapshotStore.computeDiff':
        return Promise.resolve(diffMode === 'paragraph' ? PARAGRAPH_DIFF : WORD_DIFF);
      case 'snapshotStore.createSnapshot':
      case 'snapshotStore.renameSnapshot':
        return Promise.resolve(true);
      default:
        return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
    }
  });
});

afterEach(() => {
  invoke.mockClear();
});

const calls = (name: string) =>
  invoke.mock.calls.filter(([command]) => command === name).map(([, args]) => args);

async function mount() {
  render(<SnapshotPanel sceneId="s1" />);
  await screen.findByText('Before the storm');
}

describe('taking a snapshot', () => {
  it('sends the label when one is typed, and none otherwise', async () => {
    await mount();
    const label = screen.getByRole('textbox', { name: 'Snapshot label (optional)' });
    fireEvent.change(label, { target: { value: '  After the edit ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Take Snapshot' }));
    await waitFor(() => {
      expect(calls('snapshotStore.createSnapshot')).toHaveLength(1);
    });
    await waitFor(() => {
      expect((label as HTMLInputElement).value).toBe('');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Take Snapshot' }));
    await waitFor(() => {
      expect(calls('snapshotStore.createSnapshot')).toEqual([
        { sceneId: 's1', label: 'After the edit' },
        { sceneId: 's1' },
      ]);
    });
  });
});

describe('renaming a snapshot in place', () => {
  it('stores the new label on Enter', async () => {
    await mount();
    fireEvent.doubleClick(screen.getByText('First draft'));
    const field = screen.getByRole('textbox', { name: 'Snapshot label' });
    expect((field as HTMLInputElement).value).toBe('First draft');
    fireEvent.change(field, { target: { value: 'Draft one' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(calls('snapshotStore.renameSnapshot')).toEqual([
      { sceneId: 's1', snapshotId: 'n1', label: 'Draft one' },
    ]);
    expect(screen.queryByRole('textbox', { name: 'Snapshot label' })).toBeNull();
  });

  it.each([
    ['empty', '   ', 'Enter'],
    ['unchanged', 'First draft', 'Enter'],
    ['cancelled', 'Something else', 'Escape'],
  ])('ignores an %s label', async (_case, typed, key) => {
    await mount();
    fireEvent.doubleClick(screen.getByText('First draft'));
    const field = screen.getByRole('textbox', { name: 'Snapshot label' });
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key });
    fireEvent.blur(field);
    expect(calls('snapshotStore.renameSnapshot')).toEqual([]);
    screen.getByText('First draft');
  });

  it('is offered from the chosen snapshot, and leaving the field keeps the label once', async () => {
    await mount();
    fireEvent.click(screen.getByText('Before the storm'));
    fireEvent.click(await screen.findByRole('button', { name: 'Rename' }));
    const field = screen.getByRole('textbox', { name: 'Snapshot label' });
    fireEvent.change(field, { target: { value: 'Calm before the storm' } });
    fireEvent.blur(field);
    expect(calls('snapshotStore.renameSnapshot')).toEqual([
      { sceneId: 's1', snapshotId: 'n2', label: 'Calm before the storm' },
    ]);
    expect(renamedLabel('A', ' B ')).toBe('B');
  });
});

describe('comparing', () => {
  it('switches between word and paragraph comparison and compares again', async () => {
    await mount();
    fireEvent.click(screen.getByText('Before the storm'));
    await screen.findByText('+2 words');
    const word = screen.getByRole('radio', { name: 'Word' });
    const paragraph = screen.getByRole('radio', { name: 'Paragraph' });
    expect((word as HTMLInputElement).checked).toBe(true);
    fireEvent.click(paragraph);
    await screen.findByText('+4 words');
    screen.getByText('-2 words');
    expect(calls('snapshotStore.setDiffMode')).toEqual([{ mode: 'paragraph' }]);
    fireEvent.click(word);
    await screen.findByText('+2 words');
    expect(calls('snapshotStore.setDiffMode')).toEqual([{ mode: 'paragraph' }, { mode: 'word' }]);
  });

  it('says when nothing changed since the snapshot', async () => {
    invoke.mockImplementation((command) =>
      Promise.resolve(
        command === 'snapshotStore.loadSnapshots'
          ? SNAPSHOTS
          : command === 'snapshotStore.computeDiff'
            ? { segments: [], insertedWords: 0, deletedWords: 0, unchanged: true }
            : { diffMode: 'word' },
      ),
    );
    await mount();
    fireEvent.click(screen.getByText('First draft'));
    await screen.findByText('No changes since this snapshot');
    expect(screen.queryByText(/words$/, { selector: '.diff__plus, .diff__minus' })).toBeNull();
  });

  it('opens in the mode the store holds', async () => {
    diffMode = 'paragraph';
    await mount();
    fireEvent.click(screen.getByText('Before the storm'));
    await screen.findByText('+4 words');
    await waitFor(() => {
      expect(screen.getByRole<HTMLInputElement>('radio', { name: 'Paragraph' }).checked).toBe(true);
    });
  });
});
