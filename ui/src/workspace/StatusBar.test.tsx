import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usePersistenceStore } from '../stores/persistenceStore';
import { useEditorStore } from '../stores/editorStore';
import { snapshot } from '../tree/fixture';
import { StatusBar } from './StatusBar';
import { initialGoals, useGoalsStore } from '../goals/goalsStore';

afterEach(() => {
  useGoalsStore.setState({ ...initialGoals });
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
    expect(screen.queryByText(/words/)).toBeNull();
  });

  it("shows the book's words and length category from the core", () => {
    useEditorStore.setState({ loaded: true, state: snapshot() });
    useGoalsStore.setState({
      sessionActive: true,
      manuscriptTotal: 48210,
      manuscriptType: 'Novel',
    });
    render(<StatusBar />);
    expect(screen.getByTestId('save-status').textContent).toBe('Saved');
    screen.getByText('48,210 words · Novel');
    // Nothing written today and no goal: no session figure.
    expect(screen.queryByTestId('session-words')).toBeNull();
  });

  it.each([
    [50, 100, '50 / 100', 'Session: 50 / 100 words', false],
    [120, 100, '120 / 100', 'Session: 120 / 100 words', true],
    [50, 0, '50', 'Session: 50 words', false],
    [0, 100, '0 / 100', 'Session: 0 / 100 words', false],
  ])('today %i words with a goal of %i reads "%s"', (words, goal, text, tooltip, met) => {
    useEditorStore.setState({ loaded: true, state: snapshot() });
    useGoalsStore.setState({ sessionActive: true, todayWords: words, dailyGoal: goal });
    render(<StatusBar />);
    const figure = screen.getByTestId('session-words');
    expect(figure.textContent).toBe(text);
    expect(figure.getAttribute('title')).toBe(tooltip);
    expect(figure.className.includes('--met')).toBe(met);
    // An empty manuscript shows no total.
    expect(screen.queryByTestId('manuscript-words')).toBeNull();
  });
});
