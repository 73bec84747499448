import { isExternalUrl } from '../bridge/commands';

export interface PageGuardOptions {
  openExternal: (url: string) => void;
}

function isSameOrigin(url: string, doc: Document): boolean {
  const origin = doc.location.origin;
  return origin !== 'null' && new URL(url).origin === origin;
}

/**
 * The page is an application, not a document: it never navigates away, and the browser's own
 * context menu (Back, Reload, View Source…) has no place in it.
 */
export function installPageGuards(doc: Document, options: PageGuardOptions): () => void {
  const onContextMenu = (event: Event): void => {
    event.preventDefault();
  };

  const onLinkActivation = (event: MouseEvent): void => {
    if (event.type === 'auxclick' && event.button !== 1) return;
    const target = event.target;
    if (!(target instanceof Element)) return;
    const anchor = target.closest('a[href]');
    if (!(anchor instanceof HTMLAnchorElement)) return;
    event.preventDefault();
    const url = anchor.href;
    // In browser mode the page itself is served over http: a link back into it is not external.
    if (isExternalUrl(url) && !isSameOrigin(url, doc)) options.openExternal(url);
    else console.warn('[links] Ignored a link that does not lead to a web page or e-mail:', url);
  };

  doc.addEventListener('contextmenu', onContextMenu);
  doc.addEventListener('click', onLinkActivation);
  doc.addEventListener('auxclick', onLinkActivation);
  return () => {
    doc.removeEventListener('contextmenu', onContextMenu);
    doc.removeEventListener('click', onLinkActivation);
    doc.removeEventListener('auxclick', onLinkActivation);
  };
}

/** Where a caught page error goes besides the console (the crash reporter). */
export type PageErrorReporter = (
  feature: 'window.onerror' | 'unhandledrejection',
  error: unknown,
) => void;

/**
 * Failures outside React's reach still reach the console, tagged by where they surfaced, and
 * `report` when one is given.
 */
export function installGlobalErrorLogging(win: Window, report?: PageErrorReporter): () => void {
  const onError = (event: ErrorEvent): void => {
    console.error('[window.onerror]', event.error ?? event.message);
    report?.('window.onerror', event.error ?? event.message);
  };
  const onRejection = (event: PromiseRejectionEvent): void => {
    console.error('[unhandledrejection]', event.reason);
    report?.('unhandledrejection', event.reason);
  };
  win.addEventListener('error', onError);
  win.addEventListener('unhandledrejection', onRejection);
  return () => {
    win.removeEventListener('error', onError);
    win.removeEventListener('unhandledrejection', onRejection);
  };
}
