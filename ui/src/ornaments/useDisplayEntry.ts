import { useEffect, useState } from 'react';
import { displayCache } from './api';
import type { OrnamentDisplayEntry } from './types';

/**
 * How an ornament is drawn: undefined while its answer is on its way (or its call failed, so
 * the preview text stays), null when the id resolves nowhere.
 */
export function useDisplayEntry(id: string): OrnamentDisplayEntry | null | undefined {
  const [, setArrivals] = useState(0);
  useEffect(() => {
    if (id === '' || displayCache.peek(id) !== undefined) return;
    let live = true;
    void displayCache.request(id).then(() => {
      if (live) setArrivals((n) => n + 1);
    });
    return () => {
      live = false;
    };
  }, [id]);
  return id === '' ? null : displayCache.peek(id);
}
