import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { showToast, useToastStore } from '../stores/toastStore';
import { Toasts } from './Toasts';

describe('toasts', () => {
  afterEach(() => {
    useToastStore.setState({ toasts: [] });
  });

  it('offers its one action, which runs once and dismisses the toast', () => {
    const run = vi.fn();
    render(<Toasts />);
    act(() => {
      showToast('Task added to Notebook', undefined, { label: 'View', run });
    });
    fireEvent.click(screen.getByRole('button', { name: 'View' }));
    expect(run).toHaveBeenCalledTimes(1);
    expect(screen.queryByText('Task added to Notebook')).toBeNull();
  });

  it('has no action button without an action', () => {
    render(<Toasts />);
    act(() => {
      showToast('Saved');
    });
    expect(screen.getByText('Saved')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'View' })).toBeNull();
  });
});
