import { BridgeClient, type EventHandler, type InvokeOptions } from './client';
import { selectTransport, ConnectionFailure, type TransportKind } from './transport';
import { connectWebChannel } from './webchannel';
import { connectWebSocket } from './websocket';

export { BridgeClient } from './client';
export type { InvokeOptions, JobProgress, EventHandler, TransportLink } from './client';
export { BridgeError, errorMessage, isBridgeError, CANCELLED, DISCONNECTED } from './errors';
export { ConnectionFailure, CONNECTION_FAILURE_TEXT, selectTransport } from './transport';
export type { ConnectionFailureKind, TransportKind } from './transport';

/** The page's one connection to the host. */
export const bridge = new BridgeClient();

export function invoke<T>(
  command: string,
  args: Record<string, unknown> = {},
  options: InvokeOptions = {},
): Promise<T> {
  return bridge.invoke<T>(command, args, options);
}

export function listen<P = unknown>(event: string, handler: EventHandler<P>): () => void {
  return bridge.listen(event, handler);
}

export interface ConnectOptions {
  onClosed: () => void;
}

/** Connects through whichever transport this page was opened with. */
export async function connectBridge(win: Window, options: ConnectOptions): Promise<TransportKind> {
  const kind = selectTransport(win);
  switch (kind) {
    case 'webchannel':
      await connectWebChannel(win, bridge);
      break;
    case 'websocket':
      await connectWebSocket(win, bridge, { onClosed: options.onClosed });
      break;
    case 'none':
      throw new ConnectionFailure('unsupported', `No transport for ${win.location.protocol}.`);
  }
  return kind;
}
