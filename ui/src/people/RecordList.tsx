import { byName } from './peopleStore';
import { SeriesMark } from './SeriesMark';

interface ListedRecord {
  id: string;
  name: string;
  scope: string;
}

interface Props<R extends ListedRecord> {
  heading: string;
  addLabel: string;
  deleteLabel: string;
  records: R[];
  activeId: string | null;
  onAdd: () => void;
  onSelect: (id: string) => void;
  onDelete: (record: R) => void;
}

/** The list beside a character or location: by name, the chosen one marked, each deletable. */
export function RecordList<R extends ListedRecord>({
  heading,
  addLabel,
  deleteLabel,
  records,
  activeId,
  onAdd,
  onSelect,
  onDelete,
}: Props<R>) {
  return (
    <div className="people__list">
      <div className="people__list-head">
        <h2>{heading}</h2>
        <button type="button" className="button button--primary" onClick={onAdd}>
          {addLabel}
        </button>
      </div>
      <ul>
        {byName(records).map((record) => (
          <li
            key={record.id}
            className={`people__row${record.id === activeId ? ' is-active' : ''}`}
          >
            <button
              type="button"
              className="people__row-name"
              aria-current={record.id === activeId}
              onClick={() => {
                onSelect(record.id);
              }}
            >
              {record.name || 'Unnamed'}
              {record.scope === 'series' ? <SeriesMark /> : null}
            </button>
            <button
              type="button"
              className="icon-button"
              title={deleteLabel}
              aria-label={deleteLabel}
              onClick={() => {
                onDelete(record);
              }}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
