import { BridgeError, CANCELLED, DISCONNECTED } from './errors';

/** The one thing a transport must offer the client: carry a JSON text to the host. */
export interface TransportLink {
  send(text: string): void;
}

export interface JobProgress {
  fraction: number;
  message: string;
}

export interface InvokeOptions {
  signal?: AbortSignal;
  onProgress?: (progress: JobProgress) => void;
}

export type EventHandler<P = unknown> = (payload: P) => void;

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: BridgeError) => void;
  onProgress: ((progress: JobProgress) => void) | undefined;
  detach: () => void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

let clientSerial = 0;

function defaultIdPrefix(): string {
  const bytes = new Uint8Array(6);
  crypto.getRandomValues(bytes);
  clientSerial += 1;
  return `${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}${clientSerial}`;
}

/**
 * Request/response matching, cancellation, progress and event fan-out over any transport.
 * Requests made before a transport is attached wait in an outbox, so callers never need to
 * know whether the connection is up yet.
 */
export class BridgeClient {
  private link: TransportLink | null = null;
  private readonly outbox: string[] = [];
  private readonly pending = new Map<string, Pending>();
  private readonly listeners = new Map<string, Set<EventHandler>>();
  private readonly idPrefix: string;
  private nextId = 0;
  private closedWith: BridgeError | null = null;

  constructor(idPrefix: string = defaultIdPrefix()) {
    this.idPrefix = idPrefix;
  }

  attach(link: TransportLink): void {
    this.link = link;
    this.closedWith = null;
    const queued = this.outbox.splice(0);
    for (const text of queued) link.send(text);
  }

  /** The transport is gone: every waiting request fails, and so does every later one. */
  disconnect(
    error = new BridgeError(DISCONNECTED, 'The connection to Folioforge was lost.'),
  ): void {
    this.link = null;
    this.closedWith = error;
    this.outbox.length = 0;
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const request of waiting) {
      request.detach();
      request.reject(error);
    }
  }

  get pendingCount(): number {
    return this.pending.size;
  }

  invoke<T>(command: string, args: object = {}, options: InvokeOptions = {}): Promise<T> {
    const { signal, onProgress } = options;
    if (this.closedWith) return Promise.reject(this.closedWith);
    if (signal?.aborted) return Promise.reject(cancelledError());

    this.nextId += 1;
    const id = `${this.idPrefix}-${this.nextId}`;
    return new Promise<T>((resolve, reject) => {
      const onAbort = (): void => {
        if (!this.pending.delete(id)) return;
        this.post({ type: 'cancel', id });
        reject(cancelledError());
      };
      signal?.addEventListener('abort', onAbort, { once: true });
      this.pending.set(id, {
        resolve: resolve as (value: unknown) => void,
        reject,
        onProgress,
        detach: () => {
          signal?.removeEventListener('abort', onAbort);
        },
      });
      try {
        this.post({ type: 'request', id, command, args });
      } catch (error) {
        console.error('[bridge] Could not send a request:', error);
        this.pending.delete(id);
        signal?.removeEventListener('abort', onAbort);
        reject(new BridgeError(DISCONNECTED, 'The connection to Folioforge was lost.'));
      }
    });
  }

  listen<P = unknown>(event: string, handler: EventHandler<P>): () => void {
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    const entry = handler as EventHandler;
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  /** Feed one text that arrived from the host. Malformed texts are logged and dropped. */
  receive(text: string): void {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      console.error('[bridge] Dropped a message that is not JSON:', text);
      return;
    }
    if (!isRecord(message)) {
      console.error('[bridge] Dropped a message that is not an object:', text);
      return;
    }
    if (message.type === 'response' && typeof message.id === 'string') {
      this.settle(message.id, message);
    } else if (message.type === 'event' && typeof message.event === 'string') {
      this.emit(message.event, message.payload ?? null);
    } else {
      console.error('[bridge] Dropped a message of unknown shape:', text);
    }
  }

  private settle(id: string, message: Record<string, unknown>): void {
    const request = this.pending.get(id);
    // A response to a cancelled request is expected and harmless.
    if (!request) return;
    this.pending.delete(id);
    request.detach();
    if (message.ok === true) {
      request.resolve(message.result ?? null);
      return;
    }
    const error = message.error;
    if (isRecord(error) && typeof error.code === 'string' && typeof error.message === 'string') {
      request.reject(new BridgeError(error.code, error.message));
    } else {
      console.error('[bridge] Response without a usable error:', message);
      request.reject(
        new BridgeError('bad_response', 'Folioforge sent an answer it could not read.'),
      );
    }
  }

  private emit(event: string, payload: unknown): void {
    if (event === 'job-progress' && isRecord(payload) && typeof payload.requestId === 'string') {
      const request = this.pending.get(payload.requestId);
      if (request?.onProgress) {
        const fraction = typeof payload.fraction === 'number' ? payload.fraction : 0;
        const message = typeof payload.message === 'string' ? payload.message : '';
        this.call(() => {
          request.onProgress?.({ fraction: Math.min(1, Math.max(0, fraction)), message });
        });
      }
    }
    const set = this.listeners.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      this.call(() => {
        handler(payload);
      });
    }
  }

  // One failing handler must not starve the others or the transport's read loop.
  private call(fn: () => void): void {
    try {
      fn();
    } catch (error) {
      console.error('[bridge] An event handler failed:', error);
    }
  }

  private post(message: Record<string, unknown>): void {
    const text = JSON.stringify(message);
    if (this.link) this.link.send(text);
    else this.outbox.push(text);
  }
}

function cancelledError(): BridgeError {
  return new BridgeError(CANCELLED, 'The operation was cancelled.');
}
