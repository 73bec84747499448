import { useEffect, useMemo, useRef, useState } from 'react';
import { usePeopleStore } from '../people/peopleStore';
import { useEditorStore } from '../stores/editorStore';
import { filterQuickItems, quickItems, type QuickItem } from './quickOpenItems';

export function QuickOpen({ onClose }: { onClose: () => void }) {
  const state = useEditorStore((s) => s.state);
  const characters = usePeopleStore((s) => s.characters.characters);
  const locations = usePeopleStore((s) => s.locations.locations);
  const [query, setQuery] = useState('');
  const [index, setIndex] = useState(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const items = useMemo(
    () => (state ? filterQuickItems(quickItems(state, { characters, locations }), query) : []),
    [state, characters, locations, query],
  );

  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', outside);
    return () => {
      document.removeEventListener('mousedown', outside);
    };
  }, [onClose]);

  const choose = (item: QuickItem | undefined) => {
    if (!item) return;
    item.run();
    onClose();
  };

  return (
    <div className="quick-open" ref={rootRef} role="dialog" aria-label="Quick open">
      <input
        className="quick-open__input"
        autoFocus
        placeholder="Jump to scene, chapter, character…"
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setIndex(0);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Escape') onClose();
          else if (event.key === 'ArrowDown') setIndex((i) => Math.min(items.length - 1, i + 1));
          else if (event.key === 'ArrowUp') setIndex((i) => Math.max(0, i - 1));
          else if (event.key === 'Enter') choose(items[index]);
          else return;
          event.preventDefault();
        }}
      />
      <ul className="quick-open__list" role="listbox">
        {items.slice(0, 50).map((item, i) => (
          <li
            key={item.key}
            role="option"
            aria-selected={i === index}
            className={`quick-open__item${i === index ? ' is-active' : ''}`}
            onMouseDown={(event) => {
              event.preventDefault();
              choose(item);
            }}
          >
            <span className="quick-open__label">{item.label}</span>
            <span className="quick-open__detail">{item.detail}</span>
          </li>
        ))}
        {items.length === 0 ? <li className="quick-open__none">No results found</li> : null}
      </ul>
    </div>
  );
}
