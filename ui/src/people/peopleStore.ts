import { create } from 'zustand';
import { listen } from '../bridge';
import {
  getCharacterState,
  getLocationState,
  type CharacterRecord,
  type CharacterStoreState,
  type DuplicateSuggestion,
  type LocationRecord,
  type LocationStoreState,
} from '../bridge/people';

/** The core's character and location stores as the page mirrors them. */
export interface PeopleMirror {
  characters: CharacterStoreState;
  locations: LocationStoreState;
}

export const usePeopleStore = create<PeopleMirror>()(() => ({
  characters: {
    characters: [],
    activeCharacterId: null,
    dirtyCharacterIds: [],
    duplicateSuggestions: [],
  },
  locations: {
    locations: [],
    activeLocationId: null,
    dirtyLocationIds: [],
    duplicateSuggestions: [],
  },
}));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];

const textOr = (value: unknown, fallback: string): string =>
  typeof value === 'string' ? value : fallback;

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function readCharacter(value: unknown): CharacterRecord | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  const profile = isObject(value.profile) ? value.profile : {};
  return {
    ...value,
    id: value.id,
    name: textOr(value.name, ''),
    aliases: texts(value.aliases),
    source: textOr(value.source, 'user-created'),
    confirmed: value.confirmed !== false,
    scope: textOr(value.scope, 'book'),
    profile: {
      ...profile,
      description: textOr(profile.description, ''),
      notes: textOr(profile.notes, ''),
    },
    appearances: Array.isArray(value.appearances) ? value.appearances : [],
    lastAnalyzedAt: textOrNull(value.lastAnalyzedAt),
    aiSummary: textOrNull(value.aiSummary),
    aiObservations: value.aiObservations ?? null,
    aiAliases: texts(value.aiAliases),
    portrait: textOrNull(value.portrait),
    fileName: textOrNull(value.fileName),
  };
}

function readLocation(value: unknown): LocationRecord | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  return {
    ...value,
    id: value.id,
    name: textOr(value.name, ''),
    description: textOr(value.description, ''),
    scope: textOr(value.scope, 'book'),
    portrait: textOrNull(value.portrait),
    fileName: textOrNull(value.fileName),
  };
}

const suggestionsOf = (value: unknown): DuplicateSuggestion[] =>
  Array.isArray(value)
    ? value.filter(
        (s): s is DuplicateSuggestion =>
          isObject(s) &&
          typeof s.primaryId === 'string' &&
          typeof s.duplicateId === 'string' &&
          typeof s.reason === 'string',
      )
    : [];

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readCharacterPayload(payload: unknown): CharacterStoreState | null {
  if (!isObject(payload) || !Array.isArray(payload.characters)) return null;
  const suggestions = suggestionsOf(payload.duplicateSuggestions);
  return {
    characters: payload.characters
      .map(readCharacter)
      .filter((c): c is CharacterRecord => c !== null),
    activeCharacterId: textOrNull(payload.activeCharacterId),
    dirtyCharacterIds: texts(payload.dirtyCharacterIds),
    duplicateSuggestions: suggestions,
  };
}

export function readLocationPayload(payload: unknown): LocationStoreState | null {
  if (!isObject(payload) || !Array.isArray(payload.locations)) return null;
  return {
    locations: payload.locations.map(readLocation).filter((l): l is LocationRecord => l !== null),
    activeLocationId: textOrNull(payload.activeLocationId),
    dirtyLocationIds: texts(payload.dirtyLocationIds),
    duplicateSuggestions: suggestionsOf(payload.duplicateSuggestions),
  };
}

export function receiveCharacterState(payload: unknown): void {
  const characters = readCharacterPayload(payload);
  if (characters) usePeopleStore.setState({ characters });
}

export function receiveLocationState(payload: unknown): void {
  const locations = readLocationPayload(payload);
  if (locations) usePeopleStore.setState({ locations });
}

export function installPeopleMirror(): void {
  listen('characterStore.changed', receiveCharacterState);
  listen('locationStore.changed', receiveLocationState);
}

/** The first snapshot after connecting; later changes arrive as events. */
export async function loadPeopleState(): Promise<void> {
  const [characters, locations] = await Promise.all([getCharacterState(), getLocationState()]);
  receiveCharacterState(characters);
  receiveLocationState(locations);
}

/** Sorted by name as the lists show them ("Unnamed" for an empty name). */
export function byName<T extends { name: string }>(records: readonly T[]): T[] {
  return [...records].sort((a, b) =>
    (a.name || 'Unnamed').localeCompare(b.name || 'Unnamed', undefined, { sensitivity: 'base' }),
  );
}
