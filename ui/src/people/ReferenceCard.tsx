import { projectAssetUrl } from '../assets/assetUrl';
import { usePeopleStore } from './peopleStore';

/** A character or a location, read only, for the reference pane beside the writing. */
export function ReferenceCard({ type, id }: { type: 'character' | 'location'; id: string }) {
  const character = usePeopleStore((s) =>
    type === 'character' ? s.characters.characters.find((c) => c.id === id) : undefined,
  );
  const location = usePeopleStore((s) =>
    type === 'location' ? s.locations.locations.find((l) => l.id === id) : undefined,
  );
  const record = character ?? location;
  if (!record) return null;
  const texts = character
    ? [character.profile.description, character.profile.notes]
    : [location?.description ?? ''];
  return (
    <article className="people__card">
      <header className="people__head">
        {record.portrait ? (
          <img
            className="people__card-portrait"
            src={projectAssetUrl(record.portrait)}
            alt={`Portrait of ${record.name || 'Unnamed'}`}
          />
        ) : null}
        <h3 className="people__card-name">{record.name || 'Unnamed'}</h3>
      </header>
      {character?.aliases.length ? (
        <p className="people__card-aliases">{character.aliases.join(', ')}</p>
      ) : null}
      {texts
        .filter((text) => text.trim())
        .map((text, index) => (
          <p key={index} className="people__card-text">
            {text}
          </p>
        ))}
    </article>
  );
}
