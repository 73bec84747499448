import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usePersistenceStore } from '../stores/persistenceStore';
import { useEditorStore } from '../stores/editorStore';
import { snapshot } from '../tree/fixture';
import { StatusBar } from './StatusBar';

afterEach(() => {
  usePersistenceStore.setState({ status: { label: 'Saved', tooltip: 'All changes saved' } });
  useEditorStore.setState({ loaded: false, state: null });
});

describe('the status bar', () => {
  it('shows "Load error" with the core\'s tooltip and no word counts for a project that did not load', () => {
    usePersistenceStore.setState({
      status: { label: 'Load error', tooltip: 'Load error: project.json is not valid JSON.' },
    });
    useEditorStore.setState({ loaded: true, state: snapshot({ projectId: null }) });
    render(<StatusBar />);
    const state = screen.getByTestId('save-status');
    expect(state.textContent).toBe('Load error');
    expect(state.getAttribute('title')).toBe('Load error: project.json is not valid JSON.');
    expect(state.className).toContain('status-bar__state--error');
    expect(screen.queryByText(/words in book/)).toBeNull();
  });

  it('counts the book of an open project', () => {
    useEditorStore.setState({ loaded: true, state: snapshot() });
    render(<StatusBar />);
    expect(screen.getByTestId('save-status').textContent).toBe('Saved');
    screen.getByText('0 words in book');
  });
});
