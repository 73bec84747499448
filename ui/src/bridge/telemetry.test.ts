import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('./index', () => ({
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
}));

const { reportPageError } = await import('./telemetry');

afterEach(() => {
  invoke.mockReset();
});

describe('reportPageError', () => {
  it('hands over the name, message and stack, and swallows a failure to report', async () => {
    invoke.mockRejectedValue(new Error('no core'));
    const error = new TypeError('x is undefined');
    reportPageError('errorBoundary', error);
    expect(invoke).toHaveBeenCalledWith('telemetry.captureError', {
      feature: 'errorBoundary',
      message: 'x is undefined',
      name: 'TypeError',
      stack: error.stack,
    });
    // The rejection is handled: no unhandled rejection reaches the page's own reporter.
    await Promise.resolve();
  });

  it('reports what was thrown even when it is not an Error, and stops after a burst', () => {
    invoke.mockResolvedValue(null);
    reportPageError('unhandledrejection', 'plain text');
    expect(invoke).toHaveBeenLastCalledWith('telemetry.captureError', {
      feature: 'unhandledrejection',
      message: 'plain text',
      name: null,
      stack: null,
    });
    for (let i = 0; i < 100; i += 1) reportPageError('window.onerror', new Error(`loop ${i}`));
    expect(invoke.mock.calls.length).toBeLessThanOrEqual(25);
  });
});
