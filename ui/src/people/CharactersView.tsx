import { useRef, useState, type KeyboardEvent } from 'react';
import {
  addCharacter,
  deleteCharacter,
  detectDuplicates,
  dismissDuplicateSuggestion,
  mergeCharacter,
  promoteAiAlias,
  setActiveCharacter,
  updateCharacter,
  type CharacterChanges,
  type CharacterRecord,
} from '../bridge/people';
import { Confirm } from './Confirm';
import { MergeSuggestions } from './MergeSuggestions';
import { usePeopleStore } from './peopleStore';
import { Portrait } from './Portrait';
import { RenameDialog } from './RenameDialog';
import { renameOffer, type PendingRename } from './rename';
import { characterDeleteQuestion, characterUses } from './sceneGroups';
import { SceneList } from './SceneList';
import { RecordList } from './RecordList';
import './people.css';

const report = (error: unknown) => {
  console.error('[characters]', error);
};

const OBSERVATIONS: [string, string][] = [
  ['physical_traits', 'Physical Traits'],
  ['voice_and_mannerisms', 'Voice & Mannerisms'],
  ['emotional_tendencies', 'Emotional Tendencies'],
  ['behavioral_patterns', 'Behavioral Patterns'],
  ['social_presence', 'Social Presence'],
  ['relationship_cues', 'Relationship Cues'],
  ['contradictions', 'Contradictions'],
];

const formatTime = (iso: string | undefined): string => {
  if (!iso) return '';
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString();
};

/** One observation's value as lines: a text, or a list of texts. */
function observationLines(value: unknown): string[] {
  if (typeof value === 'string') return value.trim() ? [value] : [];
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string');
  return [];
}

function observationsOf(record: CharacterRecord): [string, string[]][] {
  const value = record.aiObservations;
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return [];
  const fields = value as Record<string, unknown>;
  return OBSERVATIONS.map(([key, label]): [string, string[]] => [
    label,
    observationLines(fields[key]),
  ]).filter(([, lines]) => lines.length > 0);
}

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

function update(id: string, changes: CharacterChanges): void {
  void updateCharacter(id, changes).catch(report);
}

function AliasChips({
  record,
  onRename,
}: {
  record: CharacterRecord;
  onRename: (rename: PendingRename) => void;
}) {
  const [draft, setDraft] = useState('');
  const [editing, setEditing] = useState<{ index: number; text: string } | null>(null);
  const cancelled = useRef(false);

  const save = (aliases: string[]) => {
    void updateCharacter(record.id, { aliases })
      .then(() => detectDuplicates())
      .catch(report);
  };
  const add = () => {
    const alias = draft.trim();
    setDraft('');
    if (!alias || record.aliases.some((a) => sameName(a, alias))) return;
    save([...record.aliases, alias]);
  };
  const finishEdit = () => {
    if (!editing) return;
    const before = record.aliases[editing.index] ?? '';
    const after = editing.text.trim();
    setEditing(null);
    if (after === before) return;
    // An emptied chip is a removed alias: the manuscript is left alone.
    const aliases = after
      ? record.aliases.map((a, i) => (i === editing.index ? after : a))
      : record.aliases.filter((_, i) => i !== editing.index);
    save(aliases);
    const offer = renameOffer(before, after);
    if (offer) onRename(offer);
  };
  const onDraftKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if ((event.key === 'Enter' || event.key === 'Tab') && draft.trim()) {
      event.preventDefault();
      add();
    } else if (event.key === 'Escape') {
      setDraft('');
    }
  };

  return (
    <div className="people__chips" aria-label="Aliases">
      {record.aliases.map((alias, index) =>
        editing?.index === index ? (
          <input
            key={`edit-${String(index)}`}
            className="people__chip-input"
            value={editing.text}
            autoFocus
            aria-label="Alias"
            onChange={(e) => {
              setEditing({ index, text: e.target.value });
            }}
            onBlur={() => {
              if (cancelled.current) {
                cancelled.current = false;
                return;
              }
              finishEdit();
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                // Ending the edit through blur keeps the key from reaching the question it opens.
                e.preventDefault();
                e.currentTarget.blur();
              } else if (e.key === 'Escape') {
                cancelled.current = true;
                setEditing(null);
              }
            }}
          />
        ) : (
          <span key={`${alias}-${String(index)}`} className="people__chip">
            <button
              type="button"
              className="people__chip-text"
              title="Rename alias"
              onClick={() => {
                setEditing({ index, text: alias });
              }}
            >
              {alias}
            </button>
            <button
              type="button"
              className="people__chip-remove"
              aria-label={`Remove alias ${alias}`}
              onClick={() => {
                save(record.aliases.filter((_, i) => i !== index));
              }}
            >
              ×
            </button>
          </span>
        ),
      )}
      <input
        className="people__chip-input"
        placeholder="Add alias..."
        value={draft}
        onChange={(e) => {
          setDraft(e.target.value);
        }}
        onKeyDown={onDraftKey}
        onBlur={add}
      />
    </div>
  );
}

function CharacterDetail({ record }: { record: CharacterRecord }) {
  const characters = usePeopleStore((s) => s.characters);
  const [name, setName] = useState(record.name);
  const [rename, setRename] = useState<PendingRename | null>(null);
  const [promotion, setPromotion] = useState<{ alias: string; other: CharacterRecord } | null>(
    null,
  );
  const names = new Map(characters.characters.map((c) => [c.id, c.name]));
  const observations = observationsOf(record);

  const promote = (alias: string) => {
    const other = characters.characters.find((c) => c.id !== record.id && sameName(c.name, alias));
    if (other) {
      setPromotion({ alias, other });
      return;
    }
    void promoteAiAlias(record.id, alias).catch(report);
  };

  return (
    <div className="people__detail">
      <div className="people__head">
        <Portrait
          path={record.portrait}
          name={record.name}
          onChange={(portrait) => {
            update(record.id, { portrait });
          }}
        />
        <input
          className="people__name"
          placeholder="Character name"
          aria-label="Character name"
          value={name}
          onChange={(e) => {
            setName(e.target.value);
          }}
          onBlur={() => {
            if (name === record.name) return;
            const offer = renameOffer(record.name, name);
            update(record.id, { name });
            if (offer) setRename(offer);
          }}
        />
      </div>
      <AliasChips record={record} onRename={setRename} />
      <textarea
        className="people__text"
        aria-label="Description"
        placeholder="Who is this character? What's their role in the story?"
        defaultValue={record.profile.description}
        onBlur={(e) => {
          if (e.target.value !== record.profile.description)
            update(record.id, { profile: { description: e.target.value } });
        }}
      />
      <textarea
        className="people__text"
        aria-label="Notes"
        placeholder="Additional notes, backstory details, reminders..."
        defaultValue={record.profile.notes}
        onBlur={(e) => {
          if (e.target.value !== record.profile.notes)
            update(record.id, { profile: { notes: e.target.value } });
        }}
      />
      <MergeSuggestions
        suggestions={characters.duplicateSuggestions}
        recordId={record.id}
        names={names}
        onMerge={(s) => void mergeCharacter(s.primaryId, s.duplicateId).catch(report)}
        onDismiss={(s) => void dismissDuplicateSuggestion(s.primaryId, s.duplicateId).catch(report)}
      />
      {record.aiAliases.length ? (
        <section className="people__section">
          <h3>AI-Detected Aliases</h3>
          <div className="people__chips">
            {record.aiAliases.map((alias) => (
              <span key={alias} className="people__chip people__chip--ai">
                <span className="people__chip-text">{alias}</span>
                <button
                  type="button"
                  className="people__chip-remove"
                  title="Add to aliases"
                  aria-label={`Add ${alias} to aliases`}
                  onClick={() => {
                    promote(alias);
                  }}
                >
                  +
                </button>
              </span>
            ))}
          </div>
        </section>
      ) : null}
      {record.aiSummary ? (
        <section className="people__section">
          <h3>AI-Inferred Summary</h3>
          <p>{record.aiSummary}</p>
        </section>
      ) : null}
      {observations.length ? (
        <section className="people__section">
          <h3>AI-Inferred Observations</h3>
          {observations.map(([label, lines]) => (
            <div key={label} className="people__observation">
              <h4>{label}</h4>
              <ul>
                {lines.map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
            </div>
          ))}
        </section>
      ) : null}
      <section className="people__section">
        <h3>Scenes</h3>
        <SceneList uses={characterUses(record.id)} />
      </section>
      <p className="people__times">
        Created {formatTime(record.createdAt)} · Modified {formatTime(record.modifiedAt)}
      </p>
      {rename ? (
        <RenameDialog
          rename={rename}
          onDone={() => {
            setRename(null);
          }}
        />
      ) : null}
      {promotion ? (
        <Confirm
          title="Merge Characters"
          question={`"${promotion.other.name}" is another character. Merge "${promotion.other.name}" into "${record.name || 'Unnamed'}"?`}
          confirm="Merge"
          onCancel={() => {
            setPromotion(null);
          }}
          onConfirm={() => {
            const { alias, other } = promotion;
            setPromotion(null);
            void promoteAiAlias(record.id, alias)
              .then(() => mergeCharacter(record.id, other.id))
              .catch(report);
          }}
        />
      ) : null}
    </div>
  );
}

export function CharactersView() {
  const state = usePeopleStore((s) => s.characters);
  const [deleting, setDeleting] = useState<CharacterRecord | null>(null);
  const active = state.characters.find((c) => c.id === state.activeCharacterId) ?? null;
  return (
    <div className="people">
      <RecordList
        heading="Characters"
        addLabel="Add Character"
        deleteLabel="Delete character"
        records={state.characters}
        activeId={active?.id ?? null}
        onAdd={() => void addCharacter().catch(report)}
        onSelect={(id) => void setActiveCharacter(id).catch(report)}
        onDelete={setDeleting}
      />
      {active ? <CharacterDetail key={active.id} record={active} /> : null}
      {deleting ? (
        <Confirm
          title="Delete character"
          question={characterDeleteQuestion(deleting.name, deleting.scope === 'series')}
          confirm="Delete"
          onCancel={() => {
            setDeleting(null);
          }}
          onConfirm={() => {
            const id = deleting.id;
            setDeleting(null);
            void deleteCharacter(id).catch(report);
          }}
        />
      ) : null}
    </div>
  );
}
