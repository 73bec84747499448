import { describe, expect, it, vi } from 'vitest';
import { BridgeClient, type JobProgress } from './client';
import { BridgeError } from './errors';

/** A transport that records what the client sent and lets the test answer as the host. */
function connected() {
  const sent: Record<string, unknown>[] = [];
  const client = new BridgeClient('t');
  client.attach({
    send: (text) => {
      sent.push(JSON.parse(text) as Record<string, unknown>);
    },
  });
  const reply = (message: unknown) => {
    client.receive(JSON.stringify(message));
  };
  const lastId = () => sent[sent.length - 1]?.id as string;
  return { client, sent, reply, lastId };
}

describe('BridgeClient requests', () => {
  it('sends a request and resolves each answer to its own request, in any order', async () => {
    const { client, sent, reply } = connected();
    const first = client.invoke<string>('app_info');
    const second = client.invoke<number>('get_menu_table', { x: 1 });
    expect(sent).toEqual([
      { type: 'request', id: 't-1', command: 'app_info', args: {} },
      { type: 'request', id: 't-2', command: 'get_menu_table', args: { x: 1 } },
    ]);
    reply({ type: 'response', id: 't-2', ok: true, result: 2 });
    reply({ type: 'response', id: 't-1', ok: true, result: 'one' });
    await expect(first).resolves.toBe('one');
    await expect(second).resolves.toBe(2);
    expect(client.pendingCount).toBe(0);
  });

  it('resolves an answer without a result as null', async () => {
    const { client, reply, lastId } = connected();
    const pending = client.invoke('window_ready');
    reply({ type: 'response', id: lastId(), ok: true });
    await expect(pending).resolves.toBeNull();
  });

  it('rejects with the code and sentence the host gave', async () => {
    const { client, reply, lastId } = connected();
    const pending = client.invoke('nope');
    reply({
      type: 'response',
      id: lastId(),
      ok: false,
      error: { code: 'unknown_command', message: 'Unknown command "nope".' },
    });
    const error: unknown = await pending.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BridgeError);
    expect(error).toMatchObject({ code: 'unknown_command', message: 'Unknown command "nope".' });
  });

  it('rejects a failure that carries no usable error with a readable sentence', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { client, reply, lastId } = connected();
    const pending = client.invoke('x');
    reply({ type: 'response', id: lastId(), ok: false, error: 'boom' });
    await expect(pending).rejects.toMatchObject({ code: 'bad_response' });
  });

  it('drops malformed and unknown messages without disturbing pending requests', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { client, reply, lastId } = connected();
    const pending = client.invoke<number>('x');
    client.receive('not json');
    client.receive('[1,2]');
    reply({ type: 'mystery' });
    reply({ type: 'response', id: 'someone-else', ok: true, result: 9 });
    expect(errors).toHaveBeenCalledTimes(3);
    reply({ type: 'response', id: lastId(), ok: true, result: 7 });
    await expect(pending).resolves.toBe(7);
  });

  it('holds requests made before a transport is attached and sends them on attach', async () => {
    const client = new BridgeClient('q');
    const pending = client.invoke<number>('app_info');
    const sent: string[] = [];
    client.attach({ send: (text) => sent.push(text) });
    expect(sent.map((text) => (JSON.parse(text) as { id: string }).id)).toEqual(['q-1']);
    client.receive(JSON.stringify({ type: 'response', id: 'q-1', ok: true, result: 5 }));
    await expect(pending).resolves.toBe(5);
  });

  it('fails every waiting and later request once the transport is gone', async () => {
    const { client } = connected();
    const pending = client.invoke('x');
    client.disconnect();
    await expect(pending).rejects.toMatchObject({ code: 'disconnected' });
    await expect(client.invoke('y')).rejects.toMatchObject({ code: 'disconnected' });
  });

  it('rejects instead of hanging when the transport cannot send', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const client = new BridgeClient('s');
    client.attach({
      send: () => {
        throw new Error('closed');
      },
    });
    await expect(client.invoke('x')).rejects.toMatchObject({ code: 'disconnected' });
    expect(client.pendingCount).toBe(0);
  });
});

describe('BridgeClient cancellation', () => {
  it('sends a cancel for the running request and rejects it as cancelled', async () => {
    const { client, sent, reply } = connected();
    const controller = new AbortController();
    const pending = client.invoke('generate', {}, { signal: controller.signal });
    controller.abort();
    expect(sent[1]).toEqual({ type: 'cancel', id: 't-1' });
    await expect(pending).rejects.toMatchObject({ code: 'cancelled' });
    // The host's late answer to a cancelled request is ignored.
    reply({ type: 'response', id: 't-1', ok: true, result: 1 });
    expect(client.pendingCount).toBe(0);
  });

  it('does not send a request whose signal was already aborted', async () => {
    const { client, sent } = connected();
    const controller = new AbortController();
    controller.abort();
    await expect(client.invoke('x', {}, { signal: controller.signal })).rejects.toMatchObject({
      code: 'cancelled',
    });
    expect(sent).toEqual([]);
  });

  it('sends no cancel once the request has been answered', async () => {
    const { client, sent, reply, lastId } = connected();
    const controller = new AbortController();
    const pending = client.invoke('x', {}, { signal: controller.signal });
    reply({ type: 'response', id: lastId(), ok: true, result: 'done' });
    await expect(pending).resolves.toBe('done');
    controller.abort();
    expect(sent).toHaveLength(1);
  });
});

describe('BridgeClient events and progress', () => {
  it('delivers events to their listeners until they unsubscribe', () => {
    const { client, reply } = connected();
    const seen: unknown[] = [];
    const other = vi.fn();
    const stop = client.listen('menu-state', (payload) => seen.push(payload));
    client.listen('color-scheme', other);
    reply({ type: 'event', event: 'menu-state', payload: { find: true } });
    stop();
    reply({ type: 'event', event: 'menu-state', payload: { find: false } });
    expect(seen).toEqual([{ find: true }]);
    expect(other).not.toHaveBeenCalled();
  });

  it('keeps delivering to other listeners when one throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { client, reply } = connected();
    const second = vi.fn();
    client.listen('shell-menu', () => {
      throw new Error('bad listener');
    });
    client.listen('shell-menu', second);
    reply({ type: 'event', event: 'shell-menu', payload: 'help_about' });
    expect(second).toHaveBeenCalledWith('help_about');
  });

  it('routes job progress to the request it belongs to, clamped to 0..1', async () => {
    const { client, reply } = connected();
    const progressA: JobProgress[] = [];
    const progressB: JobProgress[] = [];
    const a = client.invoke('export', {}, { onProgress: (p) => progressA.push(p) });
    const b = client.invoke('import', {}, { onProgress: (p) => progressB.push(p) });
    reply({
      type: 'event',
      event: 'job-progress',
      payload: { requestId: 't-2', fraction: 0.5, message: 'Half' },
    });
    reply({
      type: 'event',
      event: 'job-progress',
      payload: { requestId: 't-1', fraction: 1.7, message: 'Done' },
    });
    reply({
      type: 'event',
      event: 'job-progress',
      payload: { requestId: 'unknown', fraction: 0.1, message: 'x' },
    });
    expect(progressA).toEqual([{ fraction: 1, message: 'Done' }]);
    expect(progressB).toEqual([{ fraction: 0.5, message: 'Half' }]);
    reply({ type: 'response', id: 't-1', ok: true, result: null });
    await a;
    // Progress after the answer has nowhere to go.
    reply({
      type: 'event',
      event: 'job-progress',
      payload: { requestId: 't-1', fraction: 0.2, message: 'late' },
    });
    expect(progressA).toHaveLength(1);
    reply({ type: 'response', id: 't-2', ok: true, result: null });
    await b;
  });
});
