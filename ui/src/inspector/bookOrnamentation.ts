import { useEffect, useState } from 'react';
import { errorMessage, listen } from '../bridge';
import { resolveStyle } from '../bridge/style';
import type { StyleTarget } from '../bridge/types';
import type { Ornamentation } from '../ornaments';

export type BookTarget = StyleTarget;

/**
 * The book's ornamentation for a style target as the style store resolves it, read again
 * whenever the styles change.
 */
export function useBookOrnamentation(target: BookTarget): {
  ornamentation: Ornamentation;
  error: string | null;
} {
  const [ornamentation, setOrnamentation] = useState<Ornamentation>({});
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    const read = () => {
      resolveStyle(target)
        .then((answer) => {
          if (!live) return;
          setOrnamentation(answer.style?.ornamentation ?? {});
          setError(null);
        })
        .catch((e: unknown) => {
          if (live) setError(`The book's ornaments could not be read: ${errorMessage(e)}`);
        });
    };
    read();
    const stop = listen('styleStore.changed', read);
    return () => {
      live = false;
      stop();
    };
  }, [target]);
  return { ornamentation, error };
}
