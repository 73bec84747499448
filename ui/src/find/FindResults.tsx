import { useState } from 'react';
import type { FindState } from '../bridge/types';
import { chooseResult } from './findActions';
import { groupResults, resultsHeader, type ResultEntry } from './labels';

function Entry({ entry }: { entry: ResultEntry }) {
  const { unit } = entry;
  const preview = unit.preview;
  return (
    <li>
      <button type="button" className="find-results__entry" onClick={() => void chooseResult(unit)}>
        <span className="find-results__title">
          {entry.kind ? <span className="find-results__kind">{entry.kind}</span> : null}
          {entry.title}
        </span>
        <span className="find-results__counts">
          {unit.contentCount > 0 || unit.metadataCount === 0 ? (
            <span>{unit.contentCount} in text</span>
          ) : null}
          {unit.metadataCount > 0 ? <span>{unit.metadataCount} in metadata</span> : null}
        </span>
        {preview ? (
          // Author text is shown as text: React escapes it, nothing is read as markup.
          <span className="find-results__preview">
            {preview.before}
            <mark>{preview.match}</mark>
            {preview.after}
          </span>
        ) : null}
      </button>
    </li>
  );
}

/** The matches of a search beyond the open scene, by chapter, each entry opening its match. */
export function FindResults({ state }: { state: FindState }) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const items = groupResults(state.matchesPerContent);
  const toggle = (key: string) => {
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  };
  return (
    <div className="find-results" aria-label="Search results">
      <p className="find-results__header">{resultsHeader(state.totalMatches, items)}</p>
      <ul className="find-results__list">
        {items.map((item) =>
          item.type === 'entry' ? (
            <Entry key={item.key} entry={item.entry} />
          ) : (
            <li key={item.key} className="find-results__group">
              <button
                type="button"
                className="find-results__group-title"
                aria-expanded={!collapsed.has(item.key)}
                onClick={() => {
                  toggle(item.key);
                }}
              >
                <span>{item.title}</span>
                <span className="find-results__count">{item.count}</span>
              </button>
              {collapsed.has(item.key) ? null : (
                <ul className="find-results__list">
                  {item.entries.map((entry) => (
                    <Entry
                      key={`${entry.unit.contentType}:${entry.unit.contentId}`}
                      entry={entry}
                    />
                  ))}
                </ul>
              )}
            </li>
          ),
        )}
      </ul>
    </div>
  );
}
