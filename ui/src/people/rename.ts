import { undoLastReplace } from '../bridge/find';
import { renameInManuscript } from '../bridge/people';
import { showToast } from '../stores/toastStore';

const report = (error: unknown) => {
  console.error('[people]', error);
};

export interface PendingRename {
  oldText: string;
  newText: string;
}

export const renameQuestion = ({ oldText, newText }: PendingRename) =>
  `Replace all occurrences of "${oldText}" with "${newText}" throughout the manuscript?`;

/** Only a change to another, non-empty text is offered as a rename across the manuscript. */
export function renameOffer(oldText: string, newText: string): PendingRename | null {
  const before = oldText.trim();
  const after = newText.trim();
  if (!before || !after || before === after) return null;
  return { oldText: before, newText: after };
}

/** "Replace All": one replace, undoable from its toast and from the find bar. */
export async function replaceAll(rename: PendingRename): Promise<void> {
  const result = await renameInManuscript(rename.oldText, rename.newText);
  showToast(
    result.message,
    undefined,
    result.undoable
      ? {
          label: 'Undo',
          run: () => {
            void undoLastReplace()
              .then((answer) => {
                if (typeof answer?.message === 'string') showToast(answer.message);
              })
              .catch(report);
          },
        }
      : undefined,
  );
}
