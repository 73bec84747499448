import type { BridgeClient } from './client';
import { ConnectionFailure, type ConnectionFailureKind } from './transport';

export const TOKEN_STORAGE_KEY = 'folioforge.token';
const SOCKET_OPEN = 1;

export interface TokenSource {
  location: { href: string };
  history: Pick<History, 'replaceState' | 'state'>;
  sessionStorage: Pick<Storage, 'getItem' | 'setItem'>;
}

/**
 * The token arrives once in the address that `folioforge serve` printed. It is kept for this
 * tab only, so a reload still connects, and taken out of the address bar so it does not end up
 * in bookmarks, history or a pasted link.
 */
export function takeToken(win: TokenSource): string | null {
  const url = new URL(win.location.href);
  const fromAddress = url.searchParams.get('token');
  if (fromAddress !== null) {
    url.searchParams.delete('token');
    try {
      win.sessionStorage.setItem(TOKEN_STORAGE_KEY, fromAddress);
    } catch (error) {
      console.error('[bridge] Could not keep the token for this tab:', error);
    }
    win.history.replaceState(win.history.state, '', `${url.pathname}${url.search}${url.hash}`);
    return fromAddress === '' ? null : fromAddress;
  }
  try {
    return win.sessionStorage.getItem(TOKEN_STORAGE_KEY) || null;
  } catch {
    return null;
  }
}

/** Tells a refused socket apart: the browser reports every refused upgrade the same way. */
export async function probeRefusal(
  fetchFn: typeof fetch,
  token: string,
): Promise<ConnectionFailureKind> {
  try {
    const answer = await fetchFn(`/bridge/status?token=${encodeURIComponent(token)}`, {
      cache: 'no-store',
    });
    if (answer.status === 409) return 'busy';
    return 'refused';
  } catch {
    return 'unreachable';
  }
}

export interface WebSocketOptions {
  /** Called once when an established connection ends. */
  onClosed: () => void;
  /** How often a "busy" answer is retried; a reload can race the old page's socket. */
  busyRetries?: number;
  retryDelayMs?: number;
}

function openSocket(url: string, Socket: typeof WebSocket): Promise<WebSocket | null> {
  return new Promise((resolve) => {
    const socket = new Socket(url);
    socket.onopen = () => {
      resolve(socket);
    };
    socket.onclose = () => {
      resolve(null);
    };
  });
}

const sleep = (ms: number) =>
  new Promise<void>((resolve) => {
    setTimeout(resolve, ms);
  });

export async function connectWebSocket(
  win: Window,
  client: BridgeClient,
  options: WebSocketOptions,
): Promise<void> {
  const token = takeToken(win);
  if (!token) throw new ConnectionFailure('refused', 'The address carries no token.');
  const scheme = win.location.protocol === 'https:' ? 'wss' : 'ws';
  const url = `${scheme}://${win.location.host}/bridge?token=${encodeURIComponent(token)}`;
  const retries = options.busyRetries ?? 3;

  let socket: WebSocket | null;
  for (let attempt = 0; ; attempt += 1) {
    socket = await openSocket(url, (win as Window & typeof globalThis).WebSocket);
    if (socket) break;
    const kind = await probeRefusal(win.fetch.bind(win), token);
    if (kind !== 'busy' || attempt >= retries) {
      throw new ConnectionFailure(kind, 'The bridge socket was refused.');
    }
    await sleep(options.retryDelayMs ?? 400);
  }

  const open = socket;
  open.onmessage = (event: MessageEvent) => {
    if (typeof event.data === 'string') client.receive(event.data);
  };
  open.onclose = () => {
    client.disconnect();
    options.onClosed();
  };
  // Freeing the one client slot promptly lets a reload of this tab connect again.
  win.addEventListener('pagehide', () => {
    open.close();
  });
  client.attach({
    send: (text) => {
      if (open.readyState !== SOCKET_OPEN) throw new Error('The socket is closed.');
      open.send(text);
    },
  });
}
