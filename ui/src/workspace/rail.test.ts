import { describe, expect, it } from 'vitest';
import { shownView, visibleRailItems, type RailItemInfo } from './rail';

const item = (id: string, views: string[], hasDrawer = true): RailItemInfo => ({
  id,
  label: id.toUpperCase(),
  defaultView: views[0] ?? id,
  views,
  hasDrawer,
});

const table = [
  item('write', ['write']),
  item('organize', ['structure-dashboard', 'cards', 'characters']),
  item('notebook', ['notebook'], false),
  item('marketing', ['marketing-blurbs', 'marketing-cover']),
];

describe('rail from the view table', () => {
  it.each([
    [['write'], ['write']],
    // One view of an item is enough, even when it is not the item's default view.
    [
      ['write', 'characters'],
      ['write', 'organize'],
    ],
    [
      ['marketing-cover', 'notebook'],
      ['notebook', 'marketing'],
    ],
    [[], []],
    [['no-such-view'], []],
  ])('with views %j the rail shows %j, in the table order', (built, expected) => {
    expect(visibleRailItems(table, new Set(built)).map((i) => i.id)).toEqual(expected);
  });

  it('draws the manuscript, the structure views and the notebook, the views built so far', () => {
    expect(visibleRailItems(table).map((i) => i.label)).toEqual(['WRITE', 'ORGANIZE', 'NOTEBOOK']);
  });
});

describe('the view drawn', () => {
  it.each([
    ['characters', 'organize', 'characters'],
    // A view not built yet shows its rail item's first built one, never a blank.
    ['structure-dashboard', 'organize', 'characters'],
    ['cards', 'write', 'characters'],
    ['no-such-view', 'organize', 'characters'],
    ['marketing-blurbs', 'marketing', 'write'],
    ['write', 'write', 'write'],
  ])('%s under %s draws %s', (view, rail, expected) => {
    expect(shownView(view, rail, table)).toBe(expected);
  });
});
