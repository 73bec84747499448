import { useAppStore } from '../stores/appStore';

/**
 * Project files and shipped resources as URLs the page can load.
 *
 * Content stores the face-independent form `folio://project/<path>` (what the core's
 * `getAssetUrl` answers), so a scene written on the desktop shows the same image in
 * browser mode. Browser mode cannot load that scheme; it gets the same file from
 * `/project/<path>` on the page's own server, admitted by the session cookie that the server
 * sets when the printed address is opened, so no token ever lands in the document.
 */

const STORED_PROJECT_PREFIX = 'folio://project/';
const DESKTOP_RESOURCE_PREFIX = 'folio://resources/';
const BROWSER_PROJECT_PREFIX = '/project/';
const BROWSER_RESOURCE_PREFIX = '/resources/';

const UNRESERVED = /^[A-Za-z0-9\-._~]$/;
const encoder = new TextEncoder();

function encodeSegment(segment: string): string {
  // ".." stays encoded so the browser cannot fold it away; the host refuses it either way.
  if (segment === '..') return '%2E%2E';
  let out = '';
  for (const byte of encoder.encode(segment)) {
    const char = String.fromCharCode(byte);
    out += UNRESERVED.test(char) ? char : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return out;
}

/** The same encoding as the core's getAssetUrl: unreserved characters and "/" kept. */
export function encodeAssetPath(path: string): string {
  return path
    .replace(/\\/g, '/')
    .split('/')
    .filter((segment) => segment !== '' && segment !== '.')
    .map(encodeSegment)
    .join('/');
}

function isBrowserFace(): boolean {
  const face = useAppStore.getState().info?.face;
  if (face) return face === 'browser';
  // Before the host has answered, the page's own address tells the face.
  return (
    typeof window !== 'undefined' &&
    (window.location.protocol === 'http:' || window.location.protocol === 'https:')
  );
}

/** Where this face loads a project file from, e.g. "assets/images/map.png". */
export function projectAssetUrl(relativePath: string): string {
  const path = encodeAssetPath(relativePath);
  return isBrowserFace() ? `${BROWSER_PROJECT_PREFIX}${path}` : `${STORED_PROJECT_PREFIX}${path}`;
}

/** Where this face loads a shipped resource from, e.g. "ornaments/quill-01.svg". */
export function resourceUrl(path: string): string {
  const encoded = encodeAssetPath(path);
  return isBrowserFace()
    ? `${BROWSER_RESOURCE_PREFIX}${encoded}`
    : `${DESKTOP_RESOURCE_PREFIX}${encoded}`;
}

/** The URL written into content for a project file; the same on every face. */
export function storedAssetUrl(relativePath: string): string {
  return `${STORED_PROJECT_PREFIX}${encodeAssetPath(relativePath)}`;
}

/**
 * The project-relative path a project URL names (stored or browser form), decoded; null for any
 * other URL or a malformed one.
 */
export function assetPathFromUrl(url: string): string | null {
  let encoded: string;
  if (url.startsWith(STORED_PROJECT_PREFIX)) {
    encoded = url.slice(STORED_PROJECT_PREFIX.length);
  } else if (url.startsWith(BROWSER_PROJECT_PREFIX)) {
    encoded = url.slice(BROWSER_PROJECT_PREFIX.length);
  } else {
    return null;
  }
  encoded = encoded.replace(/[?#].*$/, '');
  try {
    const path = decodeURIComponent(encoded);
    return path === '' ? null : path;
  } catch {
    return null;
  }
}

/** The URL to show for an image's stored `src`: project files move to this face's form. */
export function displayAssetUrl(src: string): string {
  const path = assetPathFromUrl(src);
  return path === null ? src : projectAssetUrl(path);
}
