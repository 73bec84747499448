import { useEffect, useRef, useState, type ReactNode } from 'react';
import { AISettings } from '../ai/AISettings';
import { ProofreadSettings } from '../proofread/ProofreadSettings';
import type { LabelPreset } from '../bridge/types';
import { Dialog } from '../components/Dialog';
import { ThemeSwitch } from '../components/ThemeSwitch';
import { pickBackupDirectory } from '../pickers';
import { useEditorStore } from '../stores/editorStore';
import { toggleSpellCheck, useSpellingStore } from '../editor/spellingStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import {
  EDITOR_WIDTHS,
  setPreference,
  TOOLBAR_BUTTONS,
  usePreferences,
  type EditorWidth,
} from './preferences';
import { BookLayoutFields } from './BookSettings';
import { MakeSeriesButton } from '../series/MakeSeriesButton';
import { PrivacySettings } from './PrivacySettings';
import { SceneHeaderFields } from './SceneHeaderFields';
import {
  APPLICATION_CATEGORIES,
  DEFAULT_HEADER_ORDER,
  dropLeadingSpaces,
  PROJECT_CATEGORIES,
} from './settingsModel';
import { useWorkspaceStore } from '../stores/workspaceStore';
import {
  confirmBackupDirectory,
  getLabelPresets,
  setContinuousScrollEnabled,
  setSceneMarkersEnabled,
  updateAutoBackup,
  updateProjectAuthor,
  updateProjectLabels,
  updateProjectSubtitle,
  updateProjectTitle,
  updateSceneHeaderOrder,
  updateSceneHeaderVisibility,
} from '../bridge/editor';

const report = (error: unknown) => {
  console.error('[settings]', error);
};

const INTERVALS = [
  { minutes: 15, label: 'Every 15 minutes' },
  { minutes: 30, label: 'Every 30 minutes' },
  { minutes: 60, label: 'Every hour' },
  { minutes: 120, label: 'Every 2 hours' },
  { minutes: 240, label: 'Every 4 hours' },
];

const WIDTH_LABELS: Record<EditorWidth, string> = {
  narrow: 'Narrow',
  standard: 'Standard',
  wide: 'Wide',
  full: 'Full',
};

function Section({ title, hint, children }: { title: string; hint?: string; children: ReactNode }) {
  return (
    <section className="settings__section" data-category={title} aria-label={title}>
      <h3 className="settings__heading">{title}</h3>
      {hint ? <p className="settings__hint">{hint}</p> : null}
      {children}
    </section>
  );
}

function Switch({
  label,
  ariaLabel,
  checked,
  onChange,
}: {
  label: string;
  ariaLabel?: string;
  checked: boolean;
  onChange: (v: boolean) => void;
}) {
  return (
    <label className="switch">
      <input
        type="checkbox"
        aria-label={ariaLabel}
        checked={checked}
        onChange={(e) => {
          onChange(e.target.checked);
        }}
      />
      <span className="switch__track" aria-hidden="true" />
      <span className="switch__label">{label}</span>
    </label>
  );
}

/** A text field that writes when it loses focus (and the value changed). */
function BlurField({
  label,
  hint,
  value,
  placeholder,
  onCommit,
  filter,
}: {
  label: string;
  hint?: string;
  value: string;
  placeholder?: string;
  onCommit: (v: string) => void;
  /** Applied to every keystroke's value before it is shown. */
  filter?: (v: string) => string;
}) {
  const [draft, setDraft] = useState(value);
  return (
    <label className="form__field">
      <span className="form__label">{label}</span>
      <input
        className="input"
        value={draft}
        placeholder={placeholder}
        onChange={(e) => {
          setDraft(filter ? filter(e.target.value) : e.target.value);
        }}
        onBlur={() => {
          if (draft !== value) onCommit(draft);
        }}
      />
      {hint ? <span className="form__hint">{hint}</span> : null}
    </label>
  );
}

function LabelFields({
  labels,
  onCommit,
  presets,
  whileTyping,
}: {
  labels: { part?: string; chapter?: string; scene?: string } | null;
  onCommit: (labels: { part: string; chapter: string; scene: string } | null) => void;
  presets: { id: string; name: string; labels: { part: string; chapter: string; scene: string } }[];
  whileTyping?: (v: string) => string;
}) {
  const current = {
    part: labels?.part ?? '',
    chapter: labels?.chapter ?? '',
    scene: labels?.scene ?? '',
  };
  const commit = (next: typeof current) => {
    const trimmed = {
      part: next.part.trim(),
      chapter: next.chapter.trim(),
      scene: next.scene.trim(),
    };
    onCommit(trimmed.part || trimmed.chapter || trimmed.scene ? trimmed : null);
  };
  return (
    <>
      {(['part', 'chapter', 'scene'] as const).map((key) => (
        <BlurField
          key={`${key}:${current[key]}`}
          label={`${key[0]?.toUpperCase() ?? ''}${key.slice(1)} label`}
          value={current[key]}
          filter={whileTyping}
          onCommit={(v) => {
            commit({ ...current, [key]: dropLeadingSpaces(v) });
          }}
        />
      ))}
      <div className="chip-row">
        {presets.map((p) => (
          <button
            key={p.id}
            type="button"
            className="chip"
            onClick={() => {
              commit(p.labels);
            }}
          >
            {p.name}
          </button>
        ))}
      </div>
    </>
  );
}

function ApplicationTab({ state }: { state: EditorSnapshot | null }) {
  const prefs = usePreferences();
  const [presets, setPresets] = useState<LabelPreset[]>([]);
  useEffect(() => {
    getLabelPresets()
      .then((l) => {
        setPresets(l.presets);
      })
      .catch(report);
  }, []);
  return (
    <>
      <Section title="AI Writing">
        <AISettings />
        {state?.projectId ? <ProofreadSettings /> : null}
      </Section>
      <Section title="Toolbar" hint="Choose which optional buttons the writing toolbar shows.">
        {TOOLBAR_BUTTONS.map((b) => (
          <Switch
            key={b.id}
            label={`${b.label} — ${b.hint}`}
            checked={!prefs.hiddenToolbarButtons.includes(b.id)}
            onChange={(show) => {
              const hidden = prefs.hiddenToolbarButtons.filter((id) => id !== b.id);
              setPreference('hiddenToolbarButtons', show ? hidden : [...hidden, b.id]);
            }}
          />
        ))}
      </Section>
      <Section title="Editor">
        <label className="form__field">
          <span className="form__label">Editor width</span>
          <select
            className="input"
            value={prefs.editorWidth}
            onChange={(e) => {
              setPreference('editorWidth', e.target.value as EditorWidth);
            }}
          >
            {(Object.keys(EDITOR_WIDTHS) as EditorWidth[]).map((id) => (
              <option key={id} value={id}>
                {WIDTH_LABELS[id]}
              </option>
            ))}
          </select>
        </label>
        {state ? (
          <>
            <Switch
              label="Continuous scrolling between scenes"
              checked={state.continuousScrollEnabled}
              onChange={(v) => {
                void setContinuousScrollEnabled(v).catch(report);
              }}
            />
            <Switch
              label="Scene markers"
              checked={state.sceneMarkersEnabled}
              onChange={(v) => {
                void setSceneMarkersEnabled(v).catch(report);
              }}
            />
          </>
        ) : null}
      </Section>
      <Section title="Appearance">
        <ThemeSwitch />
      </Section>
      <Section
        title="Labels"
        hint="What your books call their parts, chapters and scenes, unless a project says otherwise."
      >
        <LabelFields
          labels={prefs.structuralLabels}
          presets={presets}
          onCommit={(l) => {
            setPreference('structuralLabels', l);
          }}
        />
      </Section>
      <Section title="Units & Formatting">
        <label className="form__field">
          <span className="form__label">Measurement system</span>
          <select
            className="input"
            value={prefs.measurementSystem}
            onChange={(e) => {
              setPreference(
                'measurementSystem',
                e.target.value === 'metric' ? 'metric' : 'imperial',
              );
            }}
          >
            <option value="imperial">Imperial (in)</option>
            <option value="metric">Metric (cm)</option>
          </select>
        </label>
      </Section>
      <Section title="Privacy">
        <PrivacySettings />
      </Section>
    </>
  );
}

function ProjectTab({ state }: { state: EditorSnapshot }) {
  const [presets, setPresets] = useState<LabelPreset[]>([]);
  useEffect(() => {
    getLabelPresets()
      .then((l) => {
        setPresets(l.presets);
      })
      .catch(report);
  }, []);
  const order = state.sceneHeaderOrder ?? DEFAULT_HEADER_ORDER;
  const visibility = state.sceneHeaderVisibility ?? {};
  const backup = state.autoBackup;
  const unconfirmed = usePersistenceStore((p) => p.unconfirmedBackupDirectory);
  const spellCheck = useSpellingStore((s) => s.state?.enabled ?? true);
  return (
    <>
      <Section title="General">
        <BlurField
          key={`title:${state.projectTitle}`}
          label="Book Title"
          placeholder="Book title"
          value={state.projectTitle}
          hint="The main title of the book. Used in exports, title page, and Cover Studio."
          onCommit={(v) => {
            void updateProjectTitle(v).catch(report);
          }}
        />
        <BlurField
          key={`subtitle:${state.projectSubtitle ?? ''}`}
          label="Subtitle"
          placeholder="Subtitle (optional)"
          value={state.projectSubtitle ?? ''}
          onCommit={(v) => {
            void updateProjectSubtitle(v || null).catch(report);
          }}
        />
        <BlurField
          key={`author:${state.projectAuthor ?? ''}`}
          label="Author"
          placeholder="Author name"
          value={state.projectAuthor ?? ''}
          hint="Used in EPUB metadata and PDF document properties."
          onCommit={(v) => {
            void updateProjectAuthor(v || null).catch(report);
          }}
        />
        <BookLayoutFields state={state} />
        <Switch
          label="Check spelling as you type"
          checked={spellCheck}
          onChange={(on) => {
            if (on !== spellCheck) void toggleSpellCheck().catch(report);
          }}
        />
        <MakeSeriesButton />
      </Section>
      <Section
        title="Scene Headers"
        hint="Drag to reorder and toggle visibility of scene header fields."
      >
        <SceneHeaderFields
          order={order}
          onReorder={(next) => {
            void updateSceneHeaderOrder(next).catch(report);
          }}
          renderToggle={(field, name) => (
            <Switch
              label="Shown"
              ariaLabel={`Show ${name}`}
              checked={visibility[field] !== false}
              onChange={(v) => {
                void updateSceneHeaderVisibility({ ...visibility, [field]: v }).catch(report);
              }}
            />
          )}
        />
      </Section>
      <Section title="Labels">
        <LabelFields
          labels={state.projectLabels}
          presets={presets}
          whileTyping={dropLeadingSpaces}
          onCommit={(labels) => {
            void updateProjectLabels(labels).catch(report);
          }}
        />
      </Section>
      <Section
        title="Auto-Backup"
        hint="Keeps a rolling set of ZIP archives of this project in a folder outside it."
      >
        <Switch
          label="Back up automatically"
          checked={backup.enabled}
          onChange={(v) => {
            void updateAutoBackup({ enabled: v }).catch(report);
          }}
        />
        <label className="form__field">
          <span className="form__label">Interval</span>
          <select
            className="input"
            value={backup.intervalMinutes || 30}
            onChange={(e) => {
              void updateAutoBackup({ intervalMinutes: Number(e.target.value) }).catch(report);
            }}
          >
            {INTERVALS.map((i) => (
              <option key={i.minutes} value={i.minutes}>
                {i.label}
              </option>
            ))}
          </select>
        </label>
        <label className="form__field">
          <span className="form__label">Backups to keep</span>
          <input
            className="input input--narrow"
            type="number"
            min={1}
            max={100}
            value={backup.maxBackups || 10}
            onChange={(e) => {
              const n = Math.min(100, Math.max(1, Math.round(Number(e.target.value) || 1)));
              void updateAutoBackup({ maxBackups: n }).catch(report);
            }}
          />
        </label>
        <div className="form__field">
          <span className="form__label">Folder</span>
          {unconfirmed !== null && (
            <div className="form__row">
              <span className="form__hint">
                This project names the folder {unconfirmed}. Backups go to the default “Folioforge
                Backups” folder until you choose to use it.
              </span>
              <button
                type="button"
                className="button"
                onClick={() => {
                  void confirmBackupDirectory().catch(report);
                }}
              >
                Use this folder
              </button>
            </div>
          )}
          <div className="form__row">
            <span className="form__path">
              {unconfirmed !== null
                ? 'Folioforge Backups (default)'
                : backup.directory || 'No directory selected'}
            </span>
            <button
              type="button"
              className="button"
              onClick={() => {
                void pickBackupDirectory().then((dir) => {
                  if (dir) void updateAutoBackup({ directory: dir }).catch(report);
                });
              }}
            >
              Choose…
            </button>
          </div>
        </div>
      </Section>
    </>
  );
}

function SettingsTab({
  tab,
  shown,
  label,
}: {
  tab: 'application' | 'project';
  shown: 'application' | 'project';
  label: string;
}) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={shown === tab}
      className={`tabs__tab${shown === tab ? ' is-selected' : ''}`}
      onClick={() => {
        useWorkspaceStore.setState({ settingsTab: tab });
      }}
    >
      {label}
    </button>
  );
}

/** One tab: its categories beside their sections; a category scrolls its section into view. */
function SettingsPanes({
  shown,
  state,
}: {
  shown: 'application' | 'project';
  state: EditorSnapshot | null;
}) {
  const categories: readonly string[] =
    shown === 'project' ? PROJECT_CATEGORIES : APPLICATION_CATEGORIES;
  // The project tab opens on "General"; the application tab with no category chosen.
  const [category, setCategory] = useState<string | null>(shown === 'project' ? 'General' : null);
  const bodyRef = useRef<HTMLDivElement>(null);
  return (
    <div className="settings__layout">
      <nav className="settings__nav" aria-label="Categories">
        {categories.map((name) => (
          <button
            key={name}
            type="button"
            className={`settings__category${category === name ? ' is-current' : ''}`}
            aria-current={category === name ? 'true' : undefined}
            onClick={() => {
              setCategory(name);
              const section = bodyRef.current?.querySelector(`[data-category="${name}"]`);
              if (section instanceof HTMLElement && 'scrollIntoView' in section) {
                section.scrollIntoView({ block: 'start' });
              }
            }}
          >
            {name}
          </button>
        ))}
      </nav>
      <div className="settings__body" role="tabpanel" ref={bodyRef}>
        {shown === 'project' && state ? (
          <ProjectTab state={state} />
        ) : (
          <ApplicationTab state={state} />
        )}
      </div>
    </div>
  );
}

export function SettingsDialog({ onClose }: { onClose: () => void }) {
  const tab = useWorkspaceStore((s) => s.settingsTab);
  const state = useEditorStore((s) => s.state);
  const hasProject = Boolean(state?.projectId);
  const shown = tab === 'project' && hasProject ? 'project' : 'application';
  return (
    <Dialog
      title="Settings"
      onClose={onClose}
      width="wide"
      className="settings"
      footer={
        <button type="button" className="button button--primary" onClick={onClose}>
          Done
        </button>
      }
    >
      <div className="tabs" role="tablist">
        <SettingsTab tab="application" shown={shown} label="Application" />
        {hasProject ? <SettingsTab tab="project" shown={shown} label="Project" /> : null}
      </div>
      <SettingsPanes key={shown} shown={shown} state={state} />
    </Dialog>
  );
}
