import { invoke } from './index';
import type { CharacterChanges, LocationChanges } from './types';

export type {
  CharacterChanges,
  CharacterRecord,
  CharacterStoreState,
  DuplicateSuggestion,
  LocationChanges,
  LocationRecord,
  LocationStoreState,
  RenameInManuscriptResult,
} from './types';

export const getCharacterState = () => invoke('characterStore.getState', {});
export const addCharacter = (name?: string) =>
  invoke('characterStore.addCharacter', name ? { name } : {});
export const updateCharacter = (id: string, changes: CharacterChanges) =>
  invoke('characterStore.updateCharacter', { id, changes });
export const setActiveCharacter = (id: string) =>
  invoke('characterStore.setActiveCharacter', { id });
export const deleteCharacter = (id: string) => invoke('characterStore.deleteCharacter', { id });
export const mergeCharacter = (primaryId: string, duplicateId: string) =>
  invoke('characterStore.mergeCharacter', { primaryId, duplicateId });
export const promoteAiAlias = (id: string, alias: string) =>
  invoke('characterStore.promoteAiAlias', { id, alias });
export const detectDuplicates = () => invoke('characterStore.detectDuplicates', {});
export const dismissDuplicateSuggestion = (primaryId: string, duplicateId: string) =>
  invoke('characterStore.dismissDuplicateSuggestion', { primaryId, duplicateId });
export const renameInManuscript = (oldText: string, newText: string) =>
  invoke('characterStore.renameInManuscript', { oldText, newText });

export const getLocationState = () => invoke('locationStore.getState', {});
export const addLocation = (name?: string) =>
  invoke('locationStore.addLocation', name ? { name } : {});
export const updateLocation = (id: string, changes: LocationChanges) =>
  invoke('locationStore.updateLocation', { id, changes });
export const setActiveLocation = (id: string) => invoke('locationStore.setActiveLocation', { id });
export const deleteLocation = (id: string) => invoke('locationStore.deleteLocation', { id });
export const mergeLocation = (primaryId: string, duplicateId: string) =>
  invoke('locationStore.mergeLocation', { primaryId, duplicateId });
export const dismissLocationSuggestion = (primaryId: string, duplicateId: string) =>
  invoke('locationStore.dismissDuplicateSuggestion', { primaryId, duplicateId });
