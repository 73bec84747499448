import { useState } from 'react';
import {
  addLocation,
  deleteLocation,
  setActiveLocation,
  updateLocation,
  type LocationRecord,
} from '../bridge/people';
import { useEditorStore } from '../stores/editorStore';
import { Confirm } from './Confirm';
import { byName, usePeopleStore } from './peopleStore';
import { Portrait } from './Portrait';
import { RenameDialog } from './RenameDialog';
import { renameOffer, type PendingRename } from './rename';
import { locationDeleteQuestion, locationUses } from './sceneGroups';
import { SceneList } from './SceneList';
import { SeriesMark } from './SeriesMark';
import './people.css';

const report = (error: unknown) => {
  console.error('[locations]', error);
};

function LocationDetail({ record }: { record: LocationRecord }) {
  const [name, setName] = useState(record.name);
  const [rename, setRename] = useState<PendingRename | null>(null);
  return (
    <div className="people__detail">
      <div className="people__head">
        <Portrait
          path={record.portrait}
          name={record.name}
          onChange={(portrait) => void updateLocation(record.id, { portrait }).catch(report)}
        />
        <label className="people__field">
          <span className="people__label">Name</span>
          <input
            className="people__name"
            value={name}
            onChange={(e) => {
              setName(e.target.value);
            }}
            onBlur={() => {
              if (name === record.name) return;
              const offer = renameOffer(record.name, name);
              void updateLocation(record.id, { name }).catch(report);
              if (offer) setRename(offer);
            }}
          />
        </label>
      </div>
      <textarea
        className="people__text"
        aria-label="Description"
        placeholder="Describe this location..."
        defaultValue={record.description}
        onBlur={(e) => {
          if (e.target.value !== record.description)
            void updateLocation(record.id, { description: e.target.value }).catch(report);
        }}
      />
      <section className="people__section">
        <h3>Scenes</h3>
        <SceneList uses={locationUses(record.id)} />
      </section>
      {rename ? (
        <RenameDialog
          rename={rename}
          onDone={() => {
            setRename(null);
          }}
        />
      ) : null}
    </div>
  );
}

export function LocationsView() {
  const state = usePeopleStore((s) => s.locations);
  const scenes = useEditorStore((s) => s.state?.scenes ?? []);
  const [deleting, setDeleting] = useState<LocationRecord | null>(null);
  const active = state.locations.find((l) => l.id === state.activeLocationId) ?? null;
  return (
    <div className="people">
      <div className="people__list">
        <div className="people__list-head">
          <h2>Locations ({state.locations.length})</h2>
          <button
            type="button"
            className="button button--primary"
            onClick={() => void addLocation().catch(report)}
          >
            Add Location
          </button>
        </div>
        <ul>
          {byName(state.locations).map((l) => (
            <li key={l.id} className={`people__row${l.id === active?.id ? ' is-active' : ''}`}>
              <button
                type="button"
                className="people__row-name"
                aria-current={l.id === active?.id}
                onClick={() => void setActiveLocation(l.id).catch(report)}
              >
                {l.name || 'Unnamed'}
                {l.scope === 'series' ? <SeriesMark /> : null}
              </button>
              <button
                type="button"
                className="icon-button"
                title="Delete location"
                aria-label="Delete location"
                onClick={() => {
                  setDeleting(l);
                }}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      </div>
      {active ? <LocationDetail key={active.id} record={active} /> : null}
      {deleting ? (
        <Confirm
          title="Delete location"
          question={locationDeleteQuestion(
            deleting.name,
            scenes.filter((s) => s.locationId === deleting.id).length,
            deleting.scope === 'series',
          )}
          confirm="Delete"
          onCancel={() => {
            setDeleting(null);
          }}
          onConfirm={() => {
            const id = deleting.id;
            setDeleting(null);
            void deleteLocation(id).catch(report);
          }}
        />
      ) : null}
    </div>
  );
}
