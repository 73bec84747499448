import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LocationRecord, LocationStoreState } from '../bridge/people';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { LocationsView } = await import('./LocationsView');
const { readLocationPayload, usePeopleStore } = await import('./peopleStore');

const place = (id: string, name: string, scope = 'book'): LocationRecord => ({
  id,
  name,
  description: '',
  scope,
  portrait: null,
  fileName: null,
});

function show(activeLocationId: string, extra: Partial<LocationStoreState> = {}) {
  usePeopleStore.setState({
    locations: {
      locations: [place('s', 'Harbour', 'series'), place('b', 'harbour'), place('q', 'Quay')],
      activeLocationId,
      dirtyLocationIds: [],
      duplicateSuggestions: [
        { primaryId: 's', duplicateId: 'b', reason: '"harbour" is also a series location' },
      ],
      ...extra,
    },
  });
  return render(<LocationsView />);
}

beforeEach(() => {
  invoke.mockReset();
  invoke.mockResolvedValue(null);
});

describe('location merge suggestions', () => {
  it.each(['b', 's'])(
    'shows the suggestion on both records (%s) and merges into the series one',
    (id) => {
      show(id);
      expect(screen.getByText('"harbour" is also a series location')).toBeTruthy();
      const merge = screen.getByRole('button', { name: 'Merge' });
      expect(merge.getAttribute('title')).toBe('Merge into Harbour');
      fireEvent.click(merge);
      expect(invoke).toHaveBeenCalledWith('locationStore.mergeLocation', {
        primaryId: 's',
        duplicateId: 'b',
      });
    },
  );

  it('dismisses through the location store', () => {
    show('b');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(invoke).toHaveBeenCalledWith('locationStore.dismissDuplicateSuggestion', {
      primaryId: 's',
      duplicateId: 'b',
    });
    expect(invoke.mock.calls.some(([command]) => command.startsWith('characterStore.'))).toBe(
      false,
    );
  });

  it('shows nothing on a record the suggestion does not name', () => {
    show('q');
    expect(screen.queryByText('"harbour" is also a series location')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Merge' })).toBeNull();
  });

  it('reads the suggestions of the core event and drops malformed ones', () => {
    const state = readLocationPayload({
      locations: [{ id: 's', name: 'Harbour' }],
      activeLocationId: 's',
      dirtyLocationIds: [],
      duplicateSuggestions: [
        { primaryId: 's', duplicateId: 'b', reason: 'r' },
        { primaryId: 's', duplicateId: 3, reason: 'r' },
        'junk',
      ],
    });
    expect(state?.duplicateSuggestions).toEqual([
      { primaryId: 's', duplicateId: 'b', reason: 'r' },
    ]);
    expect(readLocationPayload({ locations: [] })?.duplicateSuggestions).toEqual([]);
  });
});
