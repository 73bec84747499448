import { describe, expect, it } from 'vitest';
import { usePersistenceStore } from '../stores/persistenceStore';
import { resetSplitPaneWithProject, useSplitPane } from './splitPane';

describe('split pane', () => {
  it('keeps the editor between 20 and 80 percent', () => {
    const pane = useSplitPane.getState();
    pane.setPrimaryRatio(5);
    expect(useSplitPane.getState().primaryRatio).toBe(20);
    pane.setPrimaryRatio(95);
    expect(useSplitPane.getState().primaryRatio).toBe(80);
    pane.setPrimaryRatio(61.4);
    expect(useSplitPane.getState().primaryRatio).toBe(61);
  });

  it('edits only scenes and resets when the project changes', () => {
    const stop = resetSplitPaneWithProject();
    const pane = useSplitPane.getState();
    pane.toggle();
    pane.setEditable(true);
    expect(useSplitPane.getState().editable).toBe(false); // nothing chosen yet
    pane.setTarget({ type: 'scene', id: 's1' });
    useSplitPane.getState().setEditable(true);
    expect(useSplitPane.getState().editable).toBe(true);
    usePersistenceStore.setState({ projectHandle: '/home/a/other' });
    expect(useSplitPane.getState()).toMatchObject({
      isOpen: false,
      referenceTarget: null,
      editable: false,
    });
    stop();
  });
});
