import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetWindowReadyForTests, signalWindowReady } from './windowReady';

beforeEach(() => {
  vi.useFakeTimers();
  resetWindowReadyForTests();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('signalWindowReady', () => {
  it('tells the host once, after two frames, however often it is asked', async () => {
    const send = vi.fn(() => Promise.resolve(null));
    signalWindowReady(send);
    signalWindowReady(send);
    expect(send).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(40);
    expect(send).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(send).toHaveBeenCalledTimes(1);
  });

  it('does not wait for frames a hidden page never gets', async () => {
    const send = vi.fn(() => Promise.resolve(null));
    const raf = vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
    const hidden = { visibilityState: 'hidden' } as unknown as Document;
    signalWindowReady(send, hidden);
    await vi.advanceTimersByTimeAsync(1);
    expect(send).toHaveBeenCalledTimes(1);
    expect(raf).not.toHaveBeenCalled();
  });

  it('still tells the host when frames stall', async () => {
    const send = vi.fn(() => Promise.resolve(null));
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
    signalWindowReady(send);
    await vi.advanceTimersByTimeAsync(499);
    expect(send).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(send).toHaveBeenCalledTimes(1);
  });
});
