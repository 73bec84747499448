import { useEffect, useMemo, useState } from 'react';
import { getLabels } from '../bridge/editor';
import type { EditorSnapshot } from '../stores/editorTypes';
import { provisionalLabels, readLabels, type TreeLabels } from './model';

/**
 * The structural labels as the core resolves them. The global layer lives in the settings store,
 * which only the core reads, so the answer is fetched again whenever the project's own labels
 * (or the project) change.
 */
export function useTreeLabels(
  projectId: string | null | undefined,
  projectLabels: EditorSnapshot['projectLabels'],
): TreeLabels {
  const key = JSON.stringify([projectId ?? null, projectLabels ?? null]);
  const provisional = useMemo(() => provisionalLabels(projectLabels), [projectLabels]);
  const [resolved, setResolved] = useState<{ key: string; labels: TreeLabels } | null>(null);

  useEffect(() => {
    let current = true;
    getLabels().then(
      (answer) => {
        if (current) setResolved({ key, labels: readLabels(answer) });
      },
      (error: unknown) => {
        // The provisional labels stay; they are the project's own or the built-in ones.
        console.error('Failed to load structural labels:', error);
      },
    );
    return () => {
      current = false;
    };
  }, [key]);

  return resolved?.key === key ? resolved.labels : provisional;
}
