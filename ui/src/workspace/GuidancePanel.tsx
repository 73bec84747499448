import { useState } from 'react';
import { errorMessage } from '../bridge';
import { openKeyboardShortcuts, type Platform } from '../bridge/commands';
import { formatAccelerator } from '../shell/accelerator';
import { WORKSPACE_KEYS } from '../shell/keys';
import { useAppStore } from '../stores/appStore';
import { guidanceFor } from './guidance';

/** Help for the view on screen, the window's own keys, and the keyboard-shortcuts document. */
export function GuidancePanel({ view }: { view: string }) {
  const platform: Platform = useAppStore((s) => s.info?.platform) ?? 'linux';
  const [failure, setFailure] = useState<string | null>(null);
  const guidance = guidanceFor(view);
  return (
    <div className="guidance">
      <h3 className="guidance__title">{guidance.title}</h3>
      <ul className="guidance__tips">
        {guidance.tips.map((tip) => (
          <li key={tip}>{tip}</li>
        ))}
      </ul>
      <h3 className="guidance__title">Keys in the window</h3>
      <table className="guidance__keys">
        <tbody>
          {WORKSPACE_KEYS.map((key) => (
            <tr key={key.action}>
              <td>{key.label}</td>
              <td className="guidance__shortcut">
                <kbd>{formatAccelerator(key.keys, platform)}</kbd>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button
        type="button"
        className="button guidance__shortcuts"
        onClick={() => {
          setFailure(null);
          openKeyboardShortcuts().catch((error: unknown) => {
            setFailure(errorMessage(error));
          });
        }}
      >
        Keyboard Shortcuts
      </button>
      {failure ? (
        <p className="guidance__failure" role="alert">
          {failure}
        </p>
      ) : null}
    </div>
  );
}
