import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SeriesBook } from '../bridge/series';
import { BridgeError } from '../bridge/errors';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { ManageBooksDialog } = await import('./ManageBooksDialog');
const { removeQuestion } = await import('./labels');
const { SeriesMenu } = await import('./SeriesMenu');
const { movedOrder, useSeriesStore } = await import('./seriesStore');
const { registerEditBuffer } = await import('../editor/flush');

const book = (id: string, order: number): SeriesBook => ({
  id,
  title: `Book ${id}`,
  dirname: id,
  order,
  problem: null,
});

/** The core's answer as its event would bring it: the books renumbered in the given order. */
function seriesOf(ids: string[], activeBookId: string) {
  useSeriesStore.setState({
    seriesHandle: '/home/a/saga',
    seriesId: 's',
    seriesTitle: 'Saga',
    books: ids.map((id, order) => book(id, order)),
    activeBookId,
    problems: [],
  });
}

const titles = () =>
  within(screen.getByRole('list', { name: 'Books of the series' }))
    .getAllByRole('listitem')
    .map((row) => row.querySelector('.series-books__title')?.textContent);

beforeEach(() => {
  invoke.mockReset();
  // Out of order on purpose: the dialog lists by `order`.
  useSeriesStore.setState({
    seriesHandle: '/home/a/saga',
    seriesId: 's',
    seriesTitle: 'Saga',
    books: [book('c', 2), book('a', 0), book('b', 1)],
    activeBookId: 'b',
    problems: [],
  });
});

afterEach(() => {
  useSeriesStore.setState({ seriesHandle: null, books: [], activeBookId: null });
});

describe('moving a book', () => {
  it.each([
    ['a', -1, null],
    ['a', 1, ['b', 'a', 'c']],
    ['c', -1, ['a', 'c', 'b']],
    ['c', 1, null],
    ['nowhere', 1, null],
  ] as const)('%s by %i gives %j', (id, step, expected) => {
    expect(movedOrder(useSeriesStore.getState(), id, step)).toEqual(expected);
  });

  it('sends the new order and follows the state the core announces', async () => {
    invoke.mockImplementation((command, args) => {
      if (command === 'persistenceStore.reorderBooks') seriesOf(args?.ids as string[], 'b');
      return Promise.resolve(true);
    });
    render(<ManageBooksDialog onClose={() => undefined} />);
    expect(titles()).toEqual(['Book a', 'Book b (open)', 'Book c']);
    expect(
      screen.getByRole<HTMLButtonElement>('button', { name: 'Move "Book a" up' }).disabled,
    ).toBe(true);
    expect(
      screen.getByRole<HTMLButtonElement>('button', { name: 'Move "Book c" down' }).disabled,
    ).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Move "Book c" up' }));
    await waitFor(() => {
      expect(titles()).toEqual(['Book a', 'Book c', 'Book b (open)']);
    });
    expect(invoke).toHaveBeenCalledWith('persistenceStore.reorderBooks', { ids: ['a', 'c', 'b'] });
  });
});

describe('removing a book', () => {
  it('asks first, pushes the editor’s text, then removes it; Cancel removes nothing', async () => {
    const order: string[] = [];
    const unregister = registerEditBuffer({
      flush: () => {
        order.push('flush');
        return Promise.resolve();
      },
      hasPending: () => true,
    } as unknown as Parameters<typeof registerEditBuffer>[0]);
    invoke.mockImplementation((command, args) => {
      order.push(command);
      if (command === 'persistenceStore.removeBookFromSeries') seriesOf(['a', 'c'], 'a');
      expect(args).toEqual({ bookId: 'b' });
      return Promise.resolve(true);
    });
    render(<ManageBooksDialog onClose={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Remove "Book b"' }));
    expect(screen.getByText(removeQuestion('Book b'))).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByText(removeQuestion('Book b'))).toBeNull();
    expect(invoke).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'Remove "Book b"' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove from Series' }));
    await waitFor(() => {
      expect(titles()).toEqual(['Book a (open)', 'Book c']);
    });
    expect(order).toEqual(['flush', 'persistenceStore.removeBookFromSeries']);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    unregister();
  });

  it('shows the core’s sentence when the removal is refused, and keeps the book', async () => {
    invoke.mockRejectedValue(
      new BridgeError('remove_failed', 'No other book of the series can be opened in its place.'),
    );
    render(<ManageBooksDialog onClose={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Remove "Book a"' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove from Series' }));
    expect(
      await screen.findByText('No other book of the series can be opened in its place.'),
    ).toBeTruthy();
    expect(titles()).toEqual(['Book a', 'Book b (open)', 'Book c']);
  });

  it('never offers to remove the only book', () => {
    seriesOf(['a'], 'a');
    render(<ManageBooksDialog onClose={() => undefined} />);
    expect(
      screen.getByRole<HTMLButtonElement>('button', { name: 'Remove "Book a"' }).disabled,
    ).toBe(true);
  });
});

describe('the series menu', () => {
  it('offers "Manage Books…" with two or more books only', () => {
    render(<SeriesMenu />);
    fireEvent.click(screen.getByRole('button', { name: /Saga/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Manage Books…' }));
    expect(screen.getByRole('dialog', { name: 'Manage Books' })).toBeTruthy();
  });

  it('has no "Manage Books…" for a single book', () => {
    seriesOf(['a'], 'a');
    render(<SeriesMenu />);
    fireEvent.click(screen.getByRole('button', { name: /Saga/ }));
    expect(screen.queryByRole('menuitem', { name: 'Manage Books…' })).toBeNull();
  });
});
