import { BridgeClient } from './client';
import { BridgeError, DISCONNECTED } from './errors';
import { selectTransport, ConnectionFailure, type TransportKind } from './transport';
import { connectWebChannel } from './webchannel';
import { connectWebSocket } from './websocket';
import type { Commands } from './catalogue.gen';
import type { EventName, InvokeIn, PayloadOf } from './typing';

export { BridgeClient } from './client';
export type { InvokeOptions, JobProgress, EventHandler, TransportLink } from './client';
export { BridgeError, errorMessage, isBridgeError, CANCELLED, DISCONNECTED } from './errors';
export { ConnectionFailure, CONNECTION_FAILURE_TEXT, selectTransport } from './transport';
export type { ConnectionFailureKind, TransportKind } from './transport';

/** The page's one connection to the host. */
export const bridge = new BridgeClient();

export type { ArgsOf, CommandName, EventName, PayloadOf, ResultOf } from './typing';

/**
 * Runs a command in the core. The name must be one the catalogue knows, the arguments are the
 * ones its row declares (they may be left out when none is required), and the answer has the
 * type the row declares.
 */
export const invoke: InvokeIn<Commands> = (name, ...rest) => {
  const [args, options] = rest;
  return bridge.invoke(name, args ?? {}, options ?? {});
};

/** Calls `handler` with each payload of the event; answers the function that stops it. */
export function listen<E extends EventName>(
  name: E,
  handler: (payload: PayloadOf<E>) => void,
): () => void {
  return bridge.listen(name, handler);
}

/** Fails every waiting and later request with `message`: no connection could be made. */
export function failConnection(message: string): void {
  bridge.disconnect(new BridgeError(DISCONNECTED, message));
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
