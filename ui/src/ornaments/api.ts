import * as bridge from '../bridge/ornaments';
import type { OrnamentRemoveAnswer } from '../bridge/types';
import type { OrnamentCatalogue, OrnamentDisplayEntry, OrnamentRecord } from './types';

export function listOrnaments(): Promise<OrnamentCatalogue> {
  return bridge.listOrnaments();
}

export async function searchOrnamentIds(query: string, genre: string | null): Promise<string[]> {
  const answer = await bridge.searchOrnaments(query, genre);
  return answer.ids;
}

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

export async function importCustomOrnament(file: File, name: string): Promise<OrnamentRecord> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return bridge.importCustomOrnament(file.name, toBase64(bytes), name.trim());
}

export type RemoveAnswer = OrnamentRemoveAnswer;

export function removeCustomOrnament(id: string, confirm = false): Promise<RemoveAnswer> {
  return bridge.removeCustomOrnament(id, confirm);
}

export function saveOrnamentToGlobal(id: string): Promise<unknown> {
  return bridge.saveOrnamentToGlobal(id);
}

/** Copies a global ornament into the project; answers the id the project knows it by. */
export async function importGlobalOrnament(id: string): Promise<string> {
  const answer = await bridge.importGlobalOrnament(id);
  if (typeof answer === 'string' && answer !== '') return answer;
  if (answer && typeof answer === 'object' && 'id' in answer && typeof answer.id === 'string') {
    return answer.id;
  }
  throw new Error('The global ornament could not be added to this project.');
}

const BATCH_LIMIT = 200;

type Waiter = (entry: OrnamentDisplayEntry | null) => void;

/**
 * Answers of `ornaments.display`, kept for the run. Requests made in the same turn go out as
 * one call; a request for an id already on its way shares that call. A failed call is not
 * remembered, so the next request tries again.
 */
export class DisplayCache {
  private readonly entries = new Map<string, OrnamentDisplayEntry | null>();
  private readonly inFlight = new Map<string, Promise<OrnamentDisplayEntry | null>>();
  private queued = new Map<string, Waiter[]>();
  private scheduled = false;

  constructor(
    private readonly fetch: (
      ids: string[],
    ) => Promise<Record<string, OrnamentDisplayEntry | undefined>> = bridge.displayOrnaments,
  ) {}

  /** The known answer: an entry, null for an id that resolves nowhere, undefined when unknown. */
  peek(id: string): OrnamentDisplayEntry | null | undefined {
    return this.entries.get(id);
  }

  request(id: string): Promise<OrnamentDisplayEntry | null> {
    const known = this.entries.get(id);
    if (known !== undefined) return Promise.resolve(known);
    const pending = this.inFlight.get(id);
    if (pending) return pending;
    const promise = new Promise<OrnamentDisplayEntry | null>((resolve) => {
      const waiters = this.queued.get(id) ?? [];
      waiters.push(resolve);
      this.queued.set(id, waiters);
    });
    this.inFlight.set(id, promise);
    this.schedule();
    return promise;
  }

  /** Forgets an id, e.g. after a custom ornament was removed. */
  forget(id: string): void {
    this.entries.delete(id);
  }

  /** Forgets the ids that resolved nowhere, which an import may have changed. */
  forgetMissing(): void {
    for (const [id, entry] of this.entries) if (entry === null) this.entries.delete(id);
  }

  private schedule(): void {
    if (this.scheduled) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      const batch = this.queued;
      this.queued = new Map();
      const ids = [...batch.keys()];
      for (let i = 0; i < ids.length; i += BATCH_LIMIT) {
        void this.send(ids.slice(i, i + BATCH_LIMIT), batch);
      }
    });
  }

  private async send(ids: string[], waiters: Map<string, Waiter[]>): Promise<void> {
    let answer: Record<string, OrnamentDisplayEntry | undefined> | null = null;
    try {
      answer = await this.fetch(ids);
    } catch (error) {
      console.error('[ornaments] Loading ornament previews failed:', error);
    }
    for (const id of ids) {
      this.inFlight.delete(id);
      const entry = answer ? (answer[id] ?? null) : null;
      if (answer) this.entries.set(id, entry);
      for (const resolve of waiters.get(id) ?? []) resolve(entry);
    }
  }
}

export const displayCache = new DisplayCache();
