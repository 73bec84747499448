/**
 * Attribute readers shared by the node and mark parse rules. They accept exactly what the
 * core's content parser accepts, so a fragment opened in the editor keeps the same meaning it
 * has everywhere else.
 */

export type Align = 'left' | 'center' | 'right';

const ASCII_SPACE = /^[ \t\n\r\f]+|[ \t\n\r\f]+$/g;

export function trimAscii(value: string): string {
  return value.replace(ASCII_SPACE, '');
}

/** Calls `fn(property, value)` for every declaration; the property is lower-cased. */
export function forEachDeclaration(
  style: string,
  fn: (property: string, value: string) => void,
): void {
  for (const declaration of style.split(';')) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    fn(
      trimAscii(declaration.slice(0, colon)).toLowerCase(),
      trimAscii(declaration.slice(colon + 1)),
    );
  }
}

export function alignFromStyle(style: string | null): Align {
  let align: Align = 'left';
  if (!style) return align;
  forEachDeclaration(style, (property, value) => {
    if (property !== 'text-align') return;
    const v = value.toLowerCase();
    if (v === 'left' || v === 'center' || v === 'right') align = v;
  });
  return align;
}

/** "left" or "right" when given, "center" otherwise. */
export function sideAlign(raw: string | null): Align {
  const v = trimAscii(raw ?? '').toLowerCase();
  return v === 'left' || v === 'right' ? v : 'center';
}

/** Optional sign and leading digits, like parseInt; null when there are none. */
export function parseLeadingInt(raw: string): number | null {
  const match = /^([+-]?)(\d+)/.exec(trimAscii(raw));
  if (!match) return null;
  const value = Number.parseInt(match[2] ?? '', 10);
  return match[1] === '-' ? -value : value;
}

/** A positive decimal size; anything else (missing, unparsable, zero, negative) is 1. */
export function parseOrnamentSize(raw: string | null): number {
  if (raw === null) return 1;
  const match = /^-?(?:\d+(?:\.\d*)?|\.\d+)/.exec(trimAscii(raw));
  if (!match) return 1;
  const value = Number(match[0]);
  return Number.isFinite(value) && value > 0 ? value : 1;
}

/** The shortest decimal form of a size ("1", "1.5", "0.75"). */
export function formatSize(size: number): string {
  return String(size);
}

/** The first family of a CSS font list, trimmed and stripped of one pair of quotes. */
export function firstFontFamily(list: string): string {
  let first = trimAscii(list.split(',')[0] ?? '');
  if (
    first.length >= 2 &&
    (first.startsWith('"') || first.startsWith("'")) &&
    first.endsWith(first.charAt(0))
  ) {
    first = trimAscii(first.slice(1, -1));
  }
  return first;
}

/** A family is written into a style attribute, so it may not end the declaration. */
export function isSafeFontFamily(family: string): boolean {
  const bytes = new TextEncoder().encode(family).length;
  return bytes > 0 && bytes <= 100 && /^[A-Za-z0-9 \-_.\u0080-\uFFFF]+$/.test(family);
}

export function isSafeCommentId(id: string): boolean {
  return id.length > 0 && id.length <= 64 && /^[A-Za-z0-9_-]+$/.test(id);
}

/** Drops what a browser strips from URLs; null when another control character remains. */
export function cleanUrl(raw: string): string | null {
  let url = '';
  for (const c of trimAscii(raw)) {
    if (c === '\t' || c === '\n' || c === '\r') continue;
    const code = c.charCodeAt(0);
    if (code < 0x20 || code === 0x7f) return null;
    url += c;
  }
  return url;
}

/** The lower-cased scheme of an absolute URL, or "" for a relative one. */
export function urlScheme(url: string): string {
  const match = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(url);
  return match ? (match[1] ?? '').toLowerCase() : '';
}

export function isAllowedLinkTarget(href: string): boolean {
  const scheme = urlScheme(href);
  return scheme === 'http' || scheme === 'https' || scheme === 'mailto';
}

export function isAllowedImageSource(src: string): boolean {
  if (src === '') return false;
  const scheme = urlScheme(src);
  return scheme !== 'data' && scheme !== 'javascript' && scheme !== 'vbscript';
}

/** Width and height attributes are kept only as plain pixel numbers. */
export function digitsOnly(raw: string | null): string | null {
  if (raw === null) return null;
  const value = trimAscii(raw);
  return /^\d{1,6}$/.test(value) ? value : null;
}

export function hasClass(element: HTMLElement, name: string): boolean {
  return (element.getAttribute('class') ?? '').split(/[ \t\n\r\f]+/).includes(name);
}

/** The language of a code block from a class list ("language-<name>"). */
export function languageFromClass(classes: string | null): string | null {
  for (const token of (classes ?? '').split(/[ \t\n\r\f]+/)) {
    if (!token.startsWith('language-')) continue;
    const name = token.slice('language-'.length);
    if (name.length > 0 && name.length <= 40 && /^[A-Za-z0-9_+#.-]+$/.test(name)) return name;
  }
  return null;
}
