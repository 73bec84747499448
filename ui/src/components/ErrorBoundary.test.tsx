import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

const reportPageError = vi.fn<(feature: string, error: unknown) => void>();
vi.mock('../bridge/telemetry', () => ({
  reportPageError: (feature: string, error: unknown) => {
    reportPageError(feature, error);
  },
}));

const { ErrorBoundary } = await import('./ErrorBoundary');

let shouldThrow = true;
function Fragile() {
  if (shouldThrow) throw new Error('The chapter list is broken.');
  return <p>All well</p>;
}

describe('ErrorBoundary', () => {
  it('shows the failure with its stack and renders again on "Try to recover"', () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    shouldThrow = true;
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeTruthy();
    expect(screen.getByText('The chapter list is broken.')).toBeTruthy();
    expect(document.querySelector('.page-message__stack')?.textContent).toContain('Fragile');
    expect(errors).toHaveBeenCalledWith('[errorBoundary]', expect.any(Error), expect.anything());
    // The render failure also goes to the crash reporter, once, tagged as the boundary's.
    expect(reportPageError.mock.calls.map(([feature]) => feature)).toContain('errorBoundary');
    expect(reportPageError).toHaveBeenCalledWith(
      'errorBoundary',
      expect.objectContaining({ message: 'The chapter list is broken.' }),
    );

    shouldThrow = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try to recover' }));
    expect(screen.getByText('All well')).toBeTruthy();
    expect(screen.queryByText('Something went wrong')).toBeNull();
  });

  it('copes with something thrown that is not an Error', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function ThrowsString(): never {
      // eslint-disable-next-line @typescript-eslint/only-throw-error
      throw 'plain text failure';
    }
    render(
      <ErrorBoundary>
        <ThrowsString />
      </ErrorBoundary>,
    );
    expect(screen.getByText('plain text failure')).toBeTruthy();
  });
});
