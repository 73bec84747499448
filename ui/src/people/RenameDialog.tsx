import { Confirm } from './Confirm';
import { renameQuestion, replaceAll, type PendingRename } from './rename';

const report = (error: unknown) => {
  console.error('[people]', error);
};

/** "Rename in Manuscript": asked after a name or an alias changed to another text. */
export function RenameDialog({ rename, onDone }: { rename: PendingRename; onDone: () => void }) {
  return (
    <Confirm
      title="Rename in Manuscript"
      question={renameQuestion(rename)}
      confirm="Replace All"
      cancel="Skip"
      onCancel={onDone}
      onConfirm={() => {
        onDone();
        void replaceAll(rename).catch(report);
      }}
    />
  );
}
