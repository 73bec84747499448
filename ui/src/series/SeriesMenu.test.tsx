import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SeriesBook } from '../bridge/series';
import { SeriesMenu } from './SeriesMenu';
import { useSeriesStore } from './seriesStore';

const book = (id: string, order: number, problem: string | null = null): SeriesBook => ({
  id,
  title: `Book ${id}`,
  dirname: id,
  order,
  problem,
});

function openSeries(books: SeriesBook[], activeBookId: string) {
  useSeriesStore.setState({
    seriesHandle: '/home/a/saga',
    seriesId: 's',
    seriesTitle: 'Saga',
    books,
    activeBookId,
    problems: [],
  });
}

afterEach(() => {
  useSeriesStore.setState({
    seriesHandle: null,
    seriesId: null,
    seriesTitle: null,
    books: [],
    activeBookId: null,
    problems: [],
  });
});

describe('the series menu', () => {
  it('is absent without a series', () => {
    const { container } = render(<SeriesMenu />);
    expect(container.textContent).toBe('');
  });

  it('offers only "Add Book…" while the series has one book', () => {
    openSeries([book('a', 0)], 'a');
    render(<SeriesMenu />);
    fireEvent.click(screen.getByRole('button', { name: /Saga/ }));
    const menu = screen.getByRole('menu', { name: 'Saga' });
    expect(menu.querySelectorAll('[role="menuitemradio"]')).toHaveLength(0);
    expect(screen.getByRole('menuitem', { name: 'Add Book…' })).toBeTruthy();
  });

  it('switches between two or more books by order; an unusable one is shown, not offered', () => {
    openSeries([book('c', 2, 'The book cannot be opened.'), book('b', 1), book('a', 0)], 'b');
    render(<SeriesMenu />);
    fireEvent.click(screen.getByRole('button', { name: /Saga/ }));
    const items = screen.getAllByRole('menuitemradio');
    expect(items.map((i) => i.textContent)).toEqual(['Book a', '✓Book b', 'Book c']);
    expect(items.map((i) => i.getAttribute('aria-checked'))).toEqual(['false', 'true', 'false']);
    expect((items[2] as HTMLButtonElement).disabled).toBe(true);
    expect(items[2]?.getAttribute('title')).toBe('The book cannot be opened.');
  });
});
