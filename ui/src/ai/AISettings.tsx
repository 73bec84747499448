import { useEffect, useState } from 'react';
import { openExternalOrReport } from '../app/actions';
import { errorMessage, isBridgeError } from '../bridge/errors';
import {
  setSkipAnalysisCostConfirm,
  type AIProviderEntry,
  type AISettingsState,
} from '../bridge/aiSettings';
import { useEditorStore } from '../stores/editorStore';
import { providerEntry, useAISettingsStore } from './aiSettingsStore';
import {
  AI_CONFIGURATION_TITLE,
  CONFIRM_LABEL,
  CUSTOM_MODEL_OFF,
  CUSTOM_MODEL_ON,
  CUSTOM_MODEL_PLACEHOLDER,
  DISCLOSURE,
  KEY_NOTE,
  MEMORY_ONLY_NOTICE,
  OPENAI_KEY_NOTE,
  typedNumber,
  STORED_KEY_PLACEHOLDER,
} from './aiSettingsTexts';

const report = (error: unknown) => {
  console.error('[ai settings]', error);
};

const isFeatured = (entry: AIProviderEntry | undefined, model: string) =>
  entry?.models.some((m) => m.value === model) ?? false;

/**
 * A masked key field. What is typed goes to the core once, when the field is left or Enter is
 * pressed, and the field then empties: a stored key shows only as a placeholder.
 */
function KeyField({
  provider,
  label,
  note,
  link,
}: {
  provider: AIProviderEntry;
  label: string;
  note: string;
  link?: { url: string; text: string };
}) {
  const stored = useAISettingsStore((s) => s.state?.keysStored[provider.id] === true);
  const keyringAvailable = useAISettingsStore((s) => s.state?.keyringAvailable ?? true);
  const saveApiKey = useAISettingsStore((s) => s.saveApiKey);
  const [draft, setDraft] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const send = (key: string) => {
    setBusy(true);
    setFailure(null);
    saveApiKey(provider.id, key)
      .then((result) => {
        setNotice(result.notice);
      })
      .catch((error: unknown) => {
        setFailure(errorMessage(error));
      })
      .finally(() => {
        setBusy(false);
      });
  };
  const commit = () => {
    const key = draft.trim();
    setDraft('');
    if (key) send(key);
  };
  // A key kept in memory only says so each time the screen shows it.
  const memoryOnly = notice ?? (stored && !keyringAvailable ? MEMORY_ONLY_NOTICE : null);
  return (
    <div className="form__field">
      <label className="form__label" htmlFor={`ai-key-${provider.id}`}>
        {label}
      </label>
      <div className="form__row">
        <input
          id={`ai-key-${provider.id}`}
          className="input"
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={draft}
          placeholder={stored ? STORED_KEY_PLACEHOLDER : provider.keyPlaceholder}
          aria-description={stored ? 'A key is stored.' : 'No key is stored.'}
          disabled={busy}
          onChange={(e) => {
            setDraft(e.target.value);
          }}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === 'Enter') commit();
          }}
        />
        <button
          type="button"
          className="button"
          aria-label={`Clear ${label}`}
          disabled={busy || (!stored && !draft)}
          // Keeps the focus in the field: leaving it would first store what Clear is to drop.
          onMouseDown={(e) => {
            e.preventDefault();
          }}
          onClick={() => {
            setDraft('');
            setNotice(null);
            if (stored) send('');
          }}
        >
          Clear
        </button>
      </div>
      <span className="form__hint">
        {note}
        {link ? (
          <>
            {' '}
            <button
              type="button"
              className="link-button"
              onClick={() => {
                void openExternalOrReport(link.url);
              }}
            >
              {link.text}
            </button>
          </>
        ) : null}
      </span>
      {memoryOnly ? <span className="form__hint">{memoryOnly}</span> : null}
      {failure ? (
        <span className="form__error" role="alert">
          {failure}
        </span>
      ) : null}
    </div>
  );
}

function ModelField({ state, entry }: { state: AISettingsState; entry: AIProviderEntry }) {
  const saveModel = useAISettingsStore((s) => s.saveModel);
  const featured = entry.models;
  // Free text starts on when the stored model is none of the featured ones.
  const [custom, setCustom] = useState(
    entry.allowsCustomModel && (featured.length === 0 || !isFeatured(entry, state.model)),
  );
  const [draft, setDraft] = useState(state.model);
  const toggle =
    entry.allowsCustomModel && featured.length > 0 ? (
      <button
        type="button"
        className="link-button"
        style={{ alignSelf: 'flex-start' }}
        onClick={() => {
          if (custom) {
            const fallback = featured[0]?.value;
            if (fallback) void saveModel(fallback).catch(report);
          } else {
            setDraft(state.model);
          }
          setCustom(!custom);
        }}
      >
        {custom ? CUSTOM_MODEL_OFF : CUSTOM_MODEL_ON}
      </button>
    ) : null;
  return (
    <div className="form__field">
      <label className="form__label" htmlFor="ai-model">
        Model
      </label>
      {custom ? (
        <input
          id="ai-model"
          className="input"
          value={draft}
          placeholder={CUSTOM_MODEL_PLACEHOLDER}
          spellCheck={false}
          onChange={(e) => {
            setDraft(e.target.value);
            const id = e.target.value.trim();
            if (id) void saveModel(id).catch(report);
          }}
        />
      ) : (
        <select
          id="ai-model"
          className="input"
          value={isFeatured(entry, state.model) ? state.model : ''}
          onChange={(e) => {
            if (isFeatured(entry, e.target.value)) void saveModel(e.target.value).catch(report);
          }}
        >
          {isFeatured(entry, state.model) ? null : <option value="" disabled />}
          {featured.map((m) => (
            <option key={m.value} value={m.value}>
              {m.label}
            </option>
          ))}
        </select>
      )}
      {toggle}
    </div>
  );
}

function TopPField({ state, provider }: { state: AISettingsState; provider: string }) {
  const saveTopP = useAISettingsStore((s) => s.saveTopP);
  const stored = state.topP[provider];
  const [draft, setDraft] = useState(stored == null ? '' : String(stored));
  return (
    <label className="form__field">
      <span className="form__label">top_p (sampling)</span>
      <input
        className="input input--narrow"
        inputMode="decimal"
        value={draft}
        onChange={(e) => {
          const text = e.target.value;
          setDraft(text);
          if (!text.trim()) {
            void saveTopP(provider, null).catch(report);
            return;
          }
          // Out of range stays in the field unsaved: the core refuses it and keeps the last one.
          const value = typedNumber(text);
          if (value === null) return;
          saveTopP(provider, value).catch((error: unknown) => {
            if (!isBridgeError(error) || error.code !== 'invalid_top_p') report(error);
          });
        }}
      />
    </label>
  );
}

function BaseUrlField({ state, provider }: { state: AISettingsState; provider: string }) {
  const saveBaseUrl = useAISettingsStore((s) => s.saveBaseUrl);
  const stored = state.baseUrls[provider] ?? '';
  const [draft, setDraft] = useState(stored);
  const [failure, setFailure] = useState<string | null>(null);
  return (
    <label className="form__field">
      <span className="form__label">Server address</span>
      <input
        className="input"
        value={draft}
        placeholder="http://127.0.0.1:8080/v1"
        spellCheck={false}
        onChange={(e) => {
          setDraft(e.target.value);
        }}
        onBlur={() => {
          if (draft.trim() === stored) return;
          setFailure(null);
          saveBaseUrl(provider, draft).catch((error: unknown) => {
            setFailure(errorMessage(error));
          });
        }}
      />
      {failure ? (
        <span className="form__error" role="alert">
          {failure}
        </span>
      ) : null}
    </label>
  );
}

function ConfirmSwitch() {
  const hasProject = useEditorStore((s) => Boolean(s.state?.projectId));
  const skip = useEditorStore((s) => s.state?.skipAnalysisCostConfirm === true);
  if (!hasProject) return null;
  return (
    <label className="switch">
      <input
        type="checkbox"
        checked={!skip}
        onChange={(e) => {
          void setSkipAnalysisCostConfirm(!e.target.checked).catch(report);
        }}
      />
      <span className="switch__track" aria-hidden="true" />
      <span className="switch__label">{CONFIRM_LABEL}</span>
    </label>
  );
}

/** The provider, model, sampling and keys the AI features use. */
export function AISettings() {
  const state = useAISettingsStore((s) => s.state);
  const loadError = useAISettingsStore((s) => s.loadError);
  const saveProvider = useAISettingsStore((s) => s.saveProvider);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    // Fresh on every opening: another window or the start-up migration may have changed it.
    useAISettingsStore
      .getState()
      .load()
      .catch(() => undefined);
  }, []);
  const entry = state ? providerEntry(state, state.provider) : undefined;
  const openai = state ? providerEntry(state, 'openai') : undefined;
  return (
    <div role="group" aria-label={AI_CONFIGURATION_TITLE}>
      <h4 className="form__label">{AI_CONFIGURATION_TITLE}</h4>
      {!state ? (
        loadError ? (
          <p className="form__error" role="alert">
            {loadError}
          </p>
        ) : null
      ) : (
        <>
          <label className="form__field">
            <span className="form__label">Provider</span>
            <select
              className="input"
              value={state.provider}
              onChange={(e) => {
                setFailure(null);
                saveProvider(e.target.value).catch((error: unknown) => {
                  setFailure(errorMessage(error));
                });
              }}
            >
              {state.catalogue.providers.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
          {failure ? (
            <p className="form__error" role="alert">
              {failure}
            </p>
          ) : null}
          {entry ? (
            // Keyed by provider: each one shows its own model, override and key afresh.
            <div key={entry.id}>
              {entry.id === 'custom' ? <BaseUrlField state={state} provider={entry.id} /> : null}
              <ModelField state={state} entry={entry} />
              <TopPField state={state} provider={entry.id} />
              <KeyField
                provider={entry}
                label="API Key"
                note={KEY_NOTE}
                link={
                  entry.keyUrl
                    ? { url: entry.keyUrl, text: `Get a key from ${entry.label}` }
                    : undefined
                }
              />
              {entry.id !== 'openai' && openai ? (
                <KeyField provider={openai} label="OpenAI Key" note={OPENAI_KEY_NOTE} />
              ) : null}
            </div>
          ) : null}
          <p className="settings__hint">{DISCLOSURE}</p>
          <ConfirmSwitch />
        </>
      )}
    </div>
  );
}
