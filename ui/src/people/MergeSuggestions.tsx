import type { DuplicateSuggestion } from '../bridge/people';

interface Props {
  /** Every suggestion of the store; those naming `recordId` are shown. */
  suggestions: DuplicateSuggestion[];
  recordId: string;
  /** Record names by id, for the merge button's title. */
  names: Map<string, string>;
  onMerge: (s: DuplicateSuggestion) => void;
  onDismiss: (s: DuplicateSuggestion) => void;
}

/** Two records that look like one, on either record's page: "Merge" or "Dismiss". */
export function MergeSuggestions({ suggestions, recordId, names, onMerge, onDismiss }: Props) {
  const mine = suggestions.filter((s) => s.primaryId === recordId || s.duplicateId === recordId);
  return (
    <>
      {mine.map((s) => {
        const other = names.has(s.primaryId === recordId ? s.duplicateId : s.primaryId);
        return (
          <div key={`${s.primaryId}:${s.duplicateId}`} className="people__suggestion">
            <span>{s.reason}</span>
            <button
              type="button"
              className="button button--quiet"
              title={other ? `Merge into ${names.get(s.primaryId) || 'Unnamed'}` : undefined}
              onClick={() => {
                onMerge(s);
              }}
            >
              Merge
            </button>
            <button
              type="button"
              className="button button--quiet"
              onClick={() => {
                onDismiss(s);
              }}
            >
              Dismiss
            </button>
          </div>
        );
      })}
    </>
  );
}
