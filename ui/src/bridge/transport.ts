/** Which transport the page can use, judged only from what the page itself can see. */
export type TransportKind = 'webchannel' | 'websocket' | 'none';

export interface TransportProbe {
  qt?: { webChannelTransport?: unknown } | undefined;
  location: { protocol: string };
}

export function selectTransport(win: TransportProbe): TransportKind {
  if (win.qt?.webChannelTransport) return 'webchannel';
  if (win.location.protocol === 'http:' || win.location.protocol === 'https:') return 'websocket';
  return 'none';
}

/** Why the page has no connection, in words the author can act on. */
export type ConnectionFailureKind = 'refused' | 'busy' | 'unreachable' | 'unsupported';

export const CONNECTION_FAILURE_TEXT: Record<ConnectionFailureKind, string> = {
  refused:
    'This page could not connect to Folioforge. Open the address that `folioforge serve` printed.',
  busy: 'Folioforge is already open in another browser tab.',
  unreachable:
    'This page could not reach Folioforge. Start `folioforge serve` again and open the address it prints.',
  unsupported: 'This page could not connect to Folioforge. Open it from Folioforge itself.',
};

export class ConnectionFailure extends Error {
  readonly kind: ConnectionFailureKind;

  constructor(kind: ConnectionFailureKind, detail?: string) {
    super(CONNECTION_FAILURE_TEXT[kind]);
    this.name = 'ConnectionFailure';
    this.kind = kind;
    if (detail) console.error(`[bridge] ${detail}`);
  }
}
