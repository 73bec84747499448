import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: () => Promise.resolve(null),
  listen: () => () => undefined,
}));

const { ProjectNotices } = await import('./ProjectNotices');
const { usePersistenceStore } = await import('../stores/persistenceStore');

const WARNINGS = [
  'Failed to load scene file: chapter/002--storm.md (the front matter is not valid YAML)',
  'Failed to load character file: reference/characters/ann.json (not valid JSON)',
];

const opened = (handle: string | null, loadWarnings: string[]) => {
  act(() => {
    usePersistenceStore.setState({ projectHandle: handle, loadWarnings });
  });
};

afterEach(() => {
  usePersistenceStore.setState({ projectHandle: null, loadWarnings: [] });
});

describe('files an open could not read', () => {
  it('are listed once after opening, each left untouched', () => {
    render(<ProjectNotices />);
    expect(screen.queryByRole('dialog')).toBeNull();
    opened('/home/ann/book', WARNINGS);
    const dialog = screen.getByRole('dialog', { name: 'Some files could not be read' });
    expect(dialog.textContent).toContain(
      'The project opened without these files. Each is left untouched: Folioforge does not change, replace or delete them.',
    );
    expect(Array.from(dialog.querySelectorAll('li')).map((li) => li.textContent)).toEqual(WARNINGS);

    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    // Later changes of the same open project do not bring it back.
    opened('/home/ann/book', [...WARNINGS]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('are listed again when the project is opened again', () => {
    render(<ProjectNotices />);
    opened('/home/ann/book', WARNINGS);
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    opened(null, []);
    opened('/home/ann/book', WARNINGS.slice(0, 1));
    const dialog = screen.getByRole('dialog', { name: 'Some files could not be read' });
    expect(dialog.textContent).toContain('this file. It is left untouched');
  });
});

describe('text recovered from the typing journal', () => {
  const NOTICE =
    'Recovered the text of 2 scenes that had not been saved when Folioforge last closed.';

  afterEach(() => {
    usePersistenceStore.setState({ recoveryNotice: null });
  });

  it('is told in one sentence, before the files an open could not read, and once', () => {
    render(<ProjectNotices />);
    act(() => {
      usePersistenceStore.setState({
        projectHandle: '/home/ann/book',
        recoveryNotice: NOTICE,
        loadWarnings: WARNINGS,
      });
    });
    const dialog = screen.getByRole('dialog', { name: 'Unsaved text recovered' });
    expect(dialog.querySelector('.dialog__message')?.textContent).toBe(NOTICE);
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(screen.getByRole('dialog', { name: 'Some files could not be read' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => {
      usePersistenceStore.setState({ loadWarnings: [...WARNINGS] });
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
