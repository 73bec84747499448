import { useEffect, useState } from 'react';
import { getTelemetryState, setTelemetryEnabled, type TelemetryState } from '../bridge/telemetry';

export const CRASH_REPORTS_TITLE = 'Crash & Error Reports';
export const CRASH_REPORTS_LABEL = 'Send crash and error reports to help improve Folioforge';
export const NOT_CONFIGURED_NOTE =
  'Crash reporting is not configured in this build. This option becomes available once a reporting endpoint is configured.';
export const NEVER_SENT_TEXT =
  'Manuscript content, titles, names, absolute file paths and personal data are never sent.';
export const SENT_TEXT =
  'Reports contain error messages, stack traces, the application version, the operating system and coarse activity breadcrumbs.';

/** The author's crash-report opt-in; a change applies at once. */
export function PrivacySettings() {
  const [state, setState] = useState<TelemetryState | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    getTelemetryState()
      .then((s) => {
        if (live) setState(s);
      })
      .catch(() => {
        if (live) setState({ configured: false, enabled: false, optedIn: false });
      });
    return () => {
      live = false;
    };
  }, []);
  const configured = state?.configured ?? false;
  return (
    <div role="group" aria-label={CRASH_REPORTS_TITLE}>
      <h4 className="form__label">{CRASH_REPORTS_TITLE}</h4>
      <label className="switch">
        <input
          type="checkbox"
          checked={configured && (state?.optedIn ?? false)}
          disabled={!configured}
          onChange={(e) => {
            if (!configured) return;
            const wanted = e.target.checked;
            setFailure(null);
            setTelemetryEnabled(wanted)
              .then(setState)
              .catch(() => {
                setFailure('The choice could not be saved. Try again.');
              });
          }}
        />
        <span className="switch__track" aria-hidden="true" />
        <span className="switch__label">{CRASH_REPORTS_LABEL}</span>
      </label>
      {state && !configured ? <p className="settings__hint">{NOT_CONFIGURED_NOTE}</p> : null}
      {failure ? (
        <p className="form__error" role="alert">
          {failure}
        </p>
      ) : null}
      <p className="settings__hint">{NEVER_SENT_TEXT}</p>
      <p className="settings__hint">{SENT_TEXT}</p>
    </div>
  );
}
