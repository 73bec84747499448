import type { AppInfo } from '../bridge/commands';
import { DOCUMENTATION_URL, FAQ_URL, SUPPORT_EMAIL } from '../shell/menuActions';
import { Dialog } from './Dialog';
import { platformLine } from './feedback';

interface AboutDialogProps {
  info: AppInfo;
  onClose: () => void;
  onShowReleaseNotes: () => void;
}

export function AboutDialog({ info, onClose, onShowReleaseNotes }: AboutDialogProps) {
  return (
    <Dialog
      title={`About ${info.name}`}
      onClose={onClose}
      className="about"
      footer={
        <button type="button" className="button button--primary" onClick={onClose} data-autofocus>
          Close
        </button>
      }
    >
      <p className="about__name">{info.name}</p>
      <p className="about__version">Version {info.version}</p>
      <p className="about__line">
        A workshop for novelists: write, arrange and design your book, from the first draft to the
        printed page.
      </p>
      <p className="about__meta">Running on {platformLine(info)}</p>
      <ul className="link-list">
        <li>
          <a href={DOCUMENTATION_URL}>Documentation</a>
        </li>
        <li>
          <a href={FAQ_URL}>FAQ</a>
        </li>
        <li>
          <a href={`mailto:${SUPPORT_EMAIL}`}>Contact Support</a>
        </li>
        <li>
          <button type="button" className="link-button" onClick={onShowReleaseNotes}>
            Release Notes
          </button>
        </li>
      </ul>
    </Dialog>
  );
}
