import { useRef } from 'react';
import { projectAssetUrl } from '../assets/assetUrl';
import { addImageToProject, IMAGE_ACCEPT } from '../editor/images';

const report = (error: unknown) => {
  console.error('[people]', error);
};

/** A portrait kept in the project's images; `onChange` gets its project path, or null. */
export function Portrait({
  path,
  name,
  onChange,
}: {
  path: string | null;
  name: string;
  onChange: (path: string | null) => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <div className="people__portrait">
      {path ? (
        <img src={projectAssetUrl(path)} alt={`Portrait of ${name || 'Unnamed'}`} />
      ) : (
        <div className="people__portrait-empty" aria-hidden="true" />
      )}
      <div className="people__portrait-actions">
        <button
          type="button"
          className="button button--quiet"
          onClick={() => {
            input.current?.click();
          }}
        >
          {path ? 'Change Portrait' : 'Add Portrait'}
        </button>
        {path ? (
          <button
            type="button"
            className="button button--quiet"
            onClick={() => {
              onChange(null);
            }}
          >
            Remove Portrait
          </button>
        ) : null}
      </div>
      <input
        ref={input}
        type="file"
        accept={IMAGE_ACCEPT}
        hidden
        aria-label="Portrait image"
        onChange={(event) => {
          const file = event.currentTarget.files?.[0];
          event.currentTarget.value = '';
          if (!file) return;
          void addImageToProject(file).then(onChange).catch(report);
        }}
      />
    </div>
  );
}
