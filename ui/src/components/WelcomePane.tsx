import type { AppInfo } from '../bridge/commands';
import { DOCUMENTATION_URL } from '../shell/menuActions';
import { ThemeSwitch } from './ThemeSwitch';

interface WelcomePaneProps {
  info: AppInfo;
  onShowReleaseNotes: () => void;
}

export function WelcomePane({ info, onShowReleaseNotes }: WelcomePaneProps) {
  return (
    <section className="welcome" aria-labelledby="welcome-title">
      <div className="welcome__mark" aria-hidden="true">
        <svg viewBox="0 0 48 48" width="48" height="48">
          <path
            d="M12 8h18l6 6v26a2 2 0 0 1-2 2H12a2 2 0 0 1-2-2V10a2 2 0 0 1 2-2z"
            fill="none"
            stroke="currentColor"
            strokeWidth="2"
            strokeLinejoin="round"
          />
          <path
            d="M16 20h16M16 26h16M16 32h10"
            stroke="currentColor"
            strokeWidth="2"
            strokeLinecap="round"
          />
        </svg>
      </div>
      <h1 className="welcome__title" id="welcome-title">
        {info.name}
      </h1>
      <p className="welcome__version" data-testid="app-version">
        Version {info.version}
      </p>
      <p className="welcome__line">From the first draft to the printed page.</p>
      <div className="welcome__settings">
        <ThemeSwitch />
      </div>
      <p className="welcome__links">
        <a href={DOCUMENTATION_URL}>Documentation</a>
        <span aria-hidden="true">·</span>
        <button type="button" className="link-button" onClick={onShowReleaseNotes}>
          Release Notes
        </button>
      </p>
    </section>
  );
}
