import type { BridgeClient } from './client';
import { ConnectionFailure } from './transport';

interface QtSignal {
  connect(handler: (text: string) => void): void;
}

interface QtBridgeObject {
  post(text: string): void;
  message: QtSignal;
}

interface QtChannel {
  objects: { bridge?: QtBridgeObject };
}

type QWebChannelConstructor = new (
  transport: unknown,
  ready: (channel: QtChannel) => void,
) => unknown;

interface QtWindow {
  qt?: { webChannelTransport?: unknown };
  QWebChannel?: QWebChannelConstructor;
}

// The host serves its own copy of the channel script from the page's origin, so loading it
// stays inside the page's script-src 'self'.
function loadScript(doc: Document, src: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = src;
    script.async = false;
    script.onload = () => {
      resolve();
    };
    script.onerror = () => {
      reject(new ConnectionFailure('unsupported', `Could not load ${src}.`));
    };
    doc.head.appendChild(script);
  });
}

export async function connectWebChannel(win: Window, client: BridgeClient): Promise<void> {
  const qtWin = win as unknown as QtWindow;
  if (!qtWin.QWebChannel) await loadScript(win.document, '/qwebchannel.js');
  const QWebChannel = qtWin.QWebChannel;
  const transport = qtWin.qt?.webChannelTransport;
  if (!QWebChannel || !transport) {
    throw new ConnectionFailure('unsupported', 'The web channel is not available.');
  }
  await new Promise<void>((resolve, reject) => {
    new QWebChannel(transport, (channel) => {
      const bridge = channel.objects.bridge;
      if (!bridge) {
        reject(new ConnectionFailure('unsupported', 'The host published no bridge object.'));
        return;
      }
      bridge.message.connect((text) => {
        client.receive(text);
      });
      client.attach({
        send: (text) => {
          bridge.post(text);
        },
      });
      resolve();
    });
  });
}
