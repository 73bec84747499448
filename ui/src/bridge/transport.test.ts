import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeClient } from './client';
import { ConnectionFailure, selectTransport } from './transport';
import { connectWebChannel } from './webchannel';
import { connectWebSocket, probeRefusal, takeToken, TOKEN_STORAGE_KEY } from './websocket';

describe('selectTransport', () => {
  it.each([
    [
      'desktop web channel',
      { qt: { webChannelTransport: {} }, location: { protocol: 'folio:' } },
      'webchannel',
    ],
    [
      'web channel wins over http',
      { qt: { webChannelTransport: {} }, location: { protocol: 'http:' } },
      'webchannel',
    ],
    ['qt without a transport', { qt: {}, location: { protocol: 'folio:' } }, 'none'],
    ['browser over http', { location: { protocol: 'http:' } }, 'websocket'],
    ['browser over https', { location: { protocol: 'https:' } }, 'websocket'],
    ['a file opened from disk', { location: { protocol: 'file:' } }, 'none'],
  ] as const)('%s', (_name, probe, expected) => {
    expect(selectTransport(probe)).toBe(expected);
  });
});

function fakeTokenWindow(href: string, stored: string | null = null) {
  const storage = new Map<string, string>();
  if (stored !== null) storage.set(TOKEN_STORAGE_KEY, stored);
  const replaced: string[] = [];
  return {
    win: {
      location: { href },
      history: {
        state: null,
        replaceState: (_state: unknown, _title: string, url?: string | URL | null) => {
          replaced.push(String(url));
        },
      },
      sessionStorage: {
        getItem: (key: string) => storage.get(key) ?? null,
        setItem: (key: string, value: string) => {
          storage.set(key, value);
        },
      },
    },
    storage,
    replaced,
  };
}

describe('takeToken', () => {
  it('takes the token from the address, keeps it for the tab and removes it from the address', () => {
    const { win, storage, replaced } = fakeTokenWindow(
      'http://127.0.0.1:5000/?token=abc%2B1&x=2#top',
    );
    expect(takeToken(win)).toBe('abc+1');
    expect(storage.get(TOKEN_STORAGE_KEY)).toBe('abc+1');
    expect(replaced).toEqual(['/?x=2#top']);
  });

  it('falls back to the kept token after a reload', () => {
    const { win, replaced } = fakeTokenWindow('http://127.0.0.1:5000/', 'kept');
    expect(takeToken(win)).toBe('kept');
    expect(replaced).toEqual([]);
  });

  it('prefers a new token in the address over an old kept one', () => {
    const { win, storage } = fakeTokenWindow('http://127.0.0.1:5000/?token=new', 'old');
    expect(takeToken(win)).toBe('new');
    expect(storage.get(TOKEN_STORAGE_KEY)).toBe('new');
  });

  it('has no token when neither the address nor the tab has one', () => {
    expect(takeToken(fakeTokenWindow('http://127.0.0.1:5000/').win)).toBeNull();
  });
});

describe('probeRefusal', () => {
  const answering = (status: number) =>
    vi.fn(() => Promise.resolve(new Response('{}', { status }))) as unknown as typeof fetch;

  it.each([
    [409, 'busy'],
    [403, 'refused'],
    [200, 'refused'],
  ] as const)('HTTP %i means %s', async (status, kind) => {
    await expect(probeRefusal(answering(status), 't')).resolves.toBe(kind);
  });

  it('reports an unreachable server when the probe itself fails', async () => {
    const failing: typeof fetch = () => Promise.reject(new TypeError('Failed to fetch'));
    await expect(probeRefusal(failing, 't')).resolves.toBe('unreachable');
  });

  it('asks about the same token, encoded', async () => {
    const fetchFn = answering(409);
    await probeRefusal(fetchFn, 'a b&c');
    expect(fetchFn).toHaveBeenCalledWith('/bridge/status?token=a%20b%26c', expect.anything());
  });
});

/** A WebSocket double: each instance opens or closes as the test's script says. */
function fakeSockets(outcomes: ('open' | 'refuse')[]) {
  const sockets: FakeSocket[] = [];
  class FakeSocket {
    onopen: (() => void) | null = null;
    onclose: (() => void) | null = null;
    onmessage: ((event: { data: unknown }) => void) | null = null;
    readyState = 0;
    sent: string[] = [];
    constructor(readonly url: string) {
      sockets.push(this);
      const outcome = outcomes.shift() ?? 'refuse';
      queueMicrotask(() => {
        if (outcome === 'open') {
          this.readyState = 1;
          this.onopen?.();
        } else {
          this.readyState = 3;
          this.onclose?.();
        }
      });
    }
    send(text: string) {
      this.sent.push(text);
    }
    close() {
      this.readyState = 3;
      this.onclose?.();
    }
  }
  return { FakeSocket, sockets };
}

function browserWindow(
  FakeSocket: unknown,
  status: number,
  href = 'http://127.0.0.1:4321/?token=tok',
) {
  const { win } = fakeTokenWindow(href);
  const fetchFn = vi.fn(() => Promise.resolve(new Response('', { status })));
  return Object.assign(new EventTarget(), win, {
    location: { href, protocol: 'http:', host: '127.0.0.1:4321' },
    WebSocket: FakeSocket,
    fetch: fetchFn,
  }) as unknown as Window;
}

describe('connectWebSocket', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  it('connects with the token and carries messages both ways', async () => {
    const { FakeSocket, sockets } = fakeSockets(['open']);
    const client = new BridgeClient('w');
    const onClosed = vi.fn();
    await connectWebSocket(browserWindow(FakeSocket, 200), client, { onClosed });
    const socket = sockets[0]!;
    expect(socket.url).toBe('ws://127.0.0.1:4321/bridge?token=tok');
    const answer = client.invoke<string>('app_info');
    expect(JSON.parse(socket.sent[0]!)).toMatchObject({ command: 'app_info', id: 'w-1' });
    socket.onmessage?.({
      data: JSON.stringify({ type: 'response', id: 'w-1', ok: true, result: 'hi' }),
    });
    await expect(answer).resolves.toBe('hi');

    const waiting = client.invoke('later');
    socket.close();
    expect(onClosed).toHaveBeenCalledTimes(1);
    await expect(waiting).rejects.toMatchObject({ code: 'disconnected' });
  });

  it('explains a refused token', async () => {
    const { FakeSocket } = fakeSockets(['refuse']);
    const failure: unknown = await connectWebSocket(
      browserWindow(FakeSocket, 403),
      new BridgeClient(),
      {
        onClosed: vi.fn(),
      },
    ).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ConnectionFailure);
    expect(failure).toMatchObject({ kind: 'refused' });
    expect((failure as Error).message).toContain('could not connect to Folioforge');
  });

  it('retries while another tab holds the connection, then says so', async () => {
    const { FakeSocket, sockets } = fakeSockets(['refuse', 'refuse', 'refuse']);
    const failure = await connectWebSocket(browserWindow(FakeSocket, 409), new BridgeClient(), {
      onClosed: vi.fn(),
      busyRetries: 2,
      retryDelayMs: 1,
    }).catch((e: unknown) => e);
    expect(sockets).toHaveLength(3);
    expect(failure).toMatchObject({
      kind: 'busy',
      message: 'Folioforge is already open in another browser tab.',
    });
  });

  it('gets through when the other connection lets go during the retries', async () => {
    const { FakeSocket, sockets } = fakeSockets(['refuse', 'open']);
    await connectWebSocket(browserWindow(FakeSocket, 409), new BridgeClient(), {
      onClosed: vi.fn(),
      retryDelayMs: 1,
    });
    expect(sockets).toHaveLength(2);
  });

  it('refuses at once when the page has no token at all', async () => {
    const { FakeSocket, sockets } = fakeSockets([]);
    const win = browserWindow(FakeSocket, 200, 'http://127.0.0.1:4321/');
    await expect(
      connectWebSocket(win, new BridgeClient(), { onClosed: vi.fn() }),
    ).rejects.toMatchObject({ kind: 'refused' });
    expect(sockets).toHaveLength(0);
  });
});

describe('connectWebChannel', () => {
  it('loads the channel script from the page origin and posts through the bridge object', async () => {
    const posted: string[] = [];
    let deliver: (text: string) => void = () => undefined;
    const bridgeObject = {
      post: (text: string) => posted.push(text),
      message: {
        connect: (handler: (text: string) => void) => {
          deliver = handler;
        },
      },
    };
    const transport = {};
    const QWebChannel = vi.fn(function (this: unknown, t: unknown, ready: (c: unknown) => void) {
      expect(t).toBe(transport);
      ready({ objects: { bridge: bridgeObject } });
    });
    const win = Object.assign(window, { qt: { webChannelTransport: transport } });
    const appended = vi.spyOn(document.head, 'appendChild').mockImplementation((node) => {
      const script = node as HTMLScriptElement;
      expect(script.getAttribute('src')).toBe('/qwebchannel.js');
      Object.assign(window, { QWebChannel });
      queueMicrotask(() => {
        script.dispatchEvent(new Event('load'));
      });
      return node;
    });

    const client = new BridgeClient('c');
    await connectWebChannel(win, client);
    expect(appended).toHaveBeenCalledTimes(1);
    const answer = client.invoke<number>('app_info');
    expect(JSON.parse(posted[0]!)).toMatchObject({ id: 'c-1', command: 'app_info' });
    deliver(JSON.stringify({ type: 'response', id: 'c-1', ok: true, result: 3 }));
    await expect(answer).resolves.toBe(3);
    Reflect.deleteProperty(window, 'QWebChannel');
    Reflect.deleteProperty(window, 'qt');
  });

  it('fails clearly when the channel script cannot be loaded', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const win = Object.assign(window, { qt: { webChannelTransport: {} } });
    vi.spyOn(document.head, 'appendChild').mockImplementation((node) => {
      queueMicrotask(() => {
        node.dispatchEvent(new Event('error'));
      });
      return node;
    });
    await expect(connectWebChannel(win, new BridgeClient())).rejects.toBeInstanceOf(
      ConnectionFailure,
    );
    Reflect.deleteProperty(window, 'qt');
  });
});
