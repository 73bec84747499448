import { useState } from 'react';
import {
  addLocation,
  deleteLocation,
  dismissLocationSuggestion,
  mergeLocation,
  setActiveLocation,
  updateLocation,
  type LocationRecord,
} from '../bridge/people';
import { useEditorStore } from '../stores/editorStore';
import { Confirm } from './Confirm';
import { MergeSuggestions } from './MergeSuggestions';
import { usePeopleStore } from './peopleStore';
import { Portrait } from './Portrait';
import { RenameDialog } from './RenameDialog';
import { renameOffer, type PendingRename } from './rename';
import { locationDeleteQuestion, locationUses } from './sceneGroups';
import { SceneList } from './SceneList';
import { RecordList } from './RecordList';
import './people.css';

const report = (error: unknown) => {
  console.error('[locations]', error);
};

// One array for "no project": a fresh one per read would make the store subscription loop.
const NO_SCENES: never[] = [];

function LocationDetail({ record }: { record: LocationRecord }) {
  const locations = usePeopleStore((s) => s.locations);
  const names = new Map(locations.locations.map((l) => [l.id, l.name]));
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
      <MergeSuggestions
        suggestions={locations.duplicateSuggestions}
        recordId={record.id}
        names={names}
        onMerge={(s) => void mergeLocation(s.primaryId, s.duplicateId).catch(report)}
        onDismiss={(s) => void dismissLocationSuggestion(s.primaryId, s.duplicateId).catch(report)}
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
  const scenes = useEditorStore((s) => s.state?.scenes ?? NO_SCENES);
  const [deleting, setDeleting] = useState<LocationRecord | null>(null);
  const active = state.locations.find((l) => l.id === state.activeLocationId) ?? null;
  return (
    <div className="people">
      <RecordList
        heading={`Locations (${state.locations.length})`}
        addLabel="Add Location"
        deleteLabel="Delete location"
        records={state.locations}
        activeId={active?.id ?? null}
        onAdd={() => void addLocation().catch(report)}
        onSelect={(id) => void setActiveLocation(id).catch(report)}
        onDelete={setDeleting}
      />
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
