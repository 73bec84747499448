import { navigateToView } from '../bridge/editor';
import { usePeopleStore } from './peopleStore';
import './people.css';

const report = (error: unknown) => {
  console.error('[structure]', error);
};

/** The "Structure" drawer: the views of this rail item that exist, with their counts. */
export function StructureDrawer({ view }: { view: string }) {
  const characters = usePeopleStore((s) => s.characters.characters.length);
  const locations = usePeopleStore((s) => s.locations.locations.length);
  const items: [string, string, number][] = [
    ['characters', 'Characters', characters],
    ['locations', 'Locations', locations],
  ];
  return (
    <nav className="structure-drawer" aria-label="Structure">
      <h2 className="structure-drawer__title">Structure</h2>
      {items.map(([id, label, count]) => (
        <button
          key={id}
          type="button"
          className={`structure-drawer__item${view === id ? ' is-active' : ''}`}
          aria-current={view === id}
          onClick={() => void navigateToView(id).catch(report)}
        >
          <span>{label}</span>
          <span className="structure-drawer__badge">{count}</span>
        </button>
      ))}
    </nav>
  );
}
