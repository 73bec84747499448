import { useEffect, useState } from 'react';
import { getLastProjectDirectory } from '../bridge/files';
import { checkNewProject } from '../bridge/project';
import type { NewProjectCheck } from '../bridge/types';
import { errorMessage } from '../bridge/errors';

/** The core's answer for a new project's name and folder (`persistenceStore.checkNewProject`). */
export type { NewProjectCheck } from '../bridge/types';

export const NAME_NEEDS_LETTER = 'Project name must contain at least one letter or number.';

/**
 * The folder a new project goes into, prefilled with the last project folder once the core
 * has answered (a folder chosen before that answer wins).
 */
export function useProjectContainer(): [string | null, (container: string) => void] {
  const [container, setContainer] = useState<string | null>(null);
  useEffect(() => {
    getLastProjectDirectory()
      .then((dir) => {
        if (dir) setContainer((current) => current ?? dir);
      })
      .catch(() => undefined);
  }, []);
  return [container, setContainer];
}

/** The core's checks of a name and folder; an answer for an older input is dropped. */
export function useNewProjectCheck(
  title: string,
  container: string | null,
): { check: NewProjectCheck | null; failure: string | null } {
  const [check, setCheck] = useState<NewProjectCheck | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    checkNewProject(title, container ?? '')
      .then((answer) => {
        if (current) {
          setCheck(answer);
          setFailure(null);
        }
      })
      .catch((error: unknown) => {
        if (current) setFailure(errorMessage(error));
      });
    return () => {
      current = false;
    };
  }, [title, container]);
  return { check, failure };
}

/**
 * Which field a check's error belongs to. Nothing is said about an empty name: the author has
 * not typed one yet, and Create stays disabled.
 */
export function checkErrors(
  title: string,
  check: NewProjectCheck | null,
): { titleError: string | null; pathError: string | null } {
  if (!title.trim() || !check?.error) return { titleError: null, pathError: null };
  if (check.error === NAME_NEEDS_LETTER) return { titleError: check.error, pathError: null };
  return { titleError: null, pathError: check.error };
}
