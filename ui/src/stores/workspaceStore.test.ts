import { describe, expect, it } from 'vitest';
import { PANEL_TITLES, PANEL_WIDTHS, panelShows, useWorkspaceStore } from './workspaceStore';

describe('right-hand panels', () => {
  it.each([
    ['details', 'write', 'c1', true],
    // The details need a chapter; snapshots and guidance show whenever they are open.
    ['details', 'write', null, false],
    ['snapshots', 'write', null, true],
    ['guidance', 'write', null, true],
    // Beside other views only the guidance can show.
    ['guidance', 'cards', 'c1', true],
    ['details', 'cards', 'c1', false],
    ['snapshots', 'cards', 'c1', false],
  ] as const)(
    '%s in the %s view with chapter %s shows: %s',
    (panel, activeView, chapter, shows) => {
      expect(panelShows(panel, { activeView, activeChapterId: chapter })).toBe(shows);
    },
  );

  it('opens one panel at a time at its own width, under its own title', () => {
    const store = useWorkspaceStore.getState();
    store.togglePanel('details');
    expect(useWorkspaceStore.getState()).toMatchObject({ panel: 'details', panelWidth: 320 });
    store.togglePanel('snapshots');
    expect(useWorkspaceStore.getState()).toMatchObject({ panel: 'snapshots', panelWidth: 340 });
    store.togglePanel('snapshots');
    expect(useWorkspaceStore.getState().panel).toBeNull();
    expect(PANEL_WIDTHS.guidance).toBe(320);
    expect(PANEL_WIDTHS.goals).toBe(300);
    expect(Object.values(PANEL_TITLES)).toEqual([
      'Snapshots',
      'Details',
      'Guidance',
      'Comments',
      'Writing Goals',
      'Proofread',
      'Rewrite',
    ]);
  });
});
