import { describe, expect, test, vi } from 'vitest';
import { DisplayCache } from './api';
import type { OrnamentDisplayEntry } from './types';

type Answer = Record<string, OrnamentDisplayEntry | undefined>;

describe('display cache', () => {
  test('requests of one turn go out as one call, each id once', async () => {
    const fetch = vi.fn((ids: string[]) =>
      Promise.resolve(
        Object.fromEntries(ids.map((id) => [id, { kind: 'text' as const, text: id }])) as Answer,
      ),
    );
    const cache = new DisplayCache(fetch);
    const answers = await Promise.all([cache.request('a'), cache.request('b'), cache.request('a')]);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith(['a', 'b']);
    expect(answers).toEqual([
      { kind: 'text', text: 'a' },
      { kind: 'text', text: 'b' },
      { kind: 'text', text: 'a' },
    ]);
    await cache.request('b');
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  test('an id the core omits resolves to nothing and is remembered', async () => {
    const fetch = vi.fn<(ids: string[]) => Promise<Answer>>(() => Promise.resolve({}));
    const cache = new DisplayCache(fetch);
    expect(await cache.request('gone')).toBeNull();
    expect(cache.peek('gone')).toBeNull();
    cache.forgetMissing();
    expect(cache.peek('gone')).toBeUndefined();
  });

  test('a failed call is not remembered, so the next request tries again', async () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fetch = vi
      .fn<(ids: string[]) => Promise<Answer>>()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValueOnce({ a: { kind: 'svg', markup: '<svg/>' } });
    const cache = new DisplayCache(fetch);
    expect(await cache.request('a')).toBeNull();
    expect(cache.peek('a')).toBeUndefined();
    expect(await cache.request('a')).toEqual({ kind: 'svg', markup: '<svg/>' });
    expect(fetch).toHaveBeenCalledTimes(2);
    spy.mockRestore();
  });
});
