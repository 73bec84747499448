import { Dialog } from './Dialog';
import { RELEASES } from './releaseNotes';

export function ReleaseNotesDialog({ onClose }: { onClose: () => void }) {
  return (
    <Dialog
      title="Release Notes"
      onClose={onClose}
      width="wide"
      footer={
        <button type="button" className="button button--primary" onClick={onClose} data-autofocus>
          Close
        </button>
      }
    >
      <div className="release-notes">
        {RELEASES.map((release) => (
          <section key={release.version} className="release">
            <h3 className="release__version">Version {release.version}</h3>
            <p className="release__summary">{release.summary}</p>
            <ul className="release__changes">
              {release.changes.map((change) => (
                <li key={change}>{change}</li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
