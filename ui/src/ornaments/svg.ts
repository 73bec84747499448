/**
 * Ornament markup reaches the page only as a fresh SVG tree rebuilt from an allow-list: the
 * core sanitises what it stores, and this second gate means a flaw there still cannot put a
 * script, a handler, a style sheet or an external reference into the page.
 */

const SVG_NS = 'http://www.w3.org/2000/svg';

const ELEMENTS = new Set([
  'svg',
  'g',
  'path',
  'circle',
  'ellipse',
  'line',
  'polyline',
  'polygon',
  'rect',
]);

const ATTRIBUTES = new Set([
  'viewBox',
  'width',
  'height',
  'preserveAspectRatio',
  'd',
  'cx',
  'cy',
  'r',
  'rx',
  'ry',
  'x',
  'y',
  'x1',
  'y1',
  'x2',
  'y2',
  'points',
  'transform',
  'fill',
  'fill-rule',
  'fill-opacity',
  'stroke',
  'stroke-width',
  'stroke-linecap',
  'stroke-linejoin',
  'stroke-miterlimit',
  'stroke-dasharray',
  'stroke-dashoffset',
  'stroke-opacity',
  'opacity',
  'clip-rule',
  'vector-effect',
]);

// Values never need a reference, markup or an escape; anything that looks like one is dropped.
const UNSAFE_VALUE = /url\s*\(|javascript:|data:|[<>&\\]|expression\s*\(/i;

function copyElement(source: Element, doc: Document): SVGElement | null {
  if (source.namespaceURI !== SVG_NS || !ELEMENTS.has(source.localName)) return null;
  const out = doc.createElementNS(SVG_NS, source.localName);
  for (const attribute of Array.from(source.attributes)) {
    if (attribute.namespaceURI !== null) continue;
    if (!ATTRIBUTES.has(attribute.name)) continue;
    if (UNSAFE_VALUE.test(attribute.value)) continue;
    out.setAttribute(attribute.name, attribute.value);
  }
  for (const child of Array.from(source.children)) {
    const copy = copyElement(child, doc);
    if (copy) out.appendChild(copy);
  }
  return out;
}

/** The drawing of an SVG text as a new element of `doc`, or null when it is not an SVG. */
export function parseSafeSvg(markup: string, doc: Document = document): SVGSVGElement | null {
  let parsed: Document;
  try {
    parsed = new DOMParser().parseFromString(markup, 'image/svg+xml');
  } catch {
    return null;
  }
  const root = parsed.documentElement;
  if (parsed.getElementsByTagName('parsererror').length > 0) return null;
  if (root.namespaceURI !== SVG_NS || root.localName !== 'svg') return null;
  return copyElement(root, doc) as SVGSVGElement | null;
}

function numberAttribute(svg: Element, name: string): number | null {
  const value = svg.getAttribute(name);
  if (value === null) return null;
  const match = /^\s*(\d+(?:\.\d+)?)(?:px)?\s*$/.exec(value);
  return match ? Number(match[1]) : null;
}

/** Keeps the drawing's proportions once its height is taken away. */
function ensureViewBox(svg: Element): void {
  if (svg.hasAttribute('viewBox')) return;
  const width = numberAttribute(svg, 'width');
  const height = numberAttribute(svg, 'height');
  if (width !== null && height !== null) svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
}

function viewBoxWidth(svg: Element): number | null {
  const parts = (svg.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/);
  const width = parts.length === 4 ? Number(parts[2]) : NaN;
  return Number.isFinite(width) && width > 0 ? width : null;
}

function recolour(element: Element): void {
  for (const name of ['fill', 'stroke']) {
    const value = element.getAttribute(name);
    if (value === null) continue;
    const plain = value.trim();
    if (plain !== 'none' && plain.toLowerCase() !== 'currentcolor') {
      element.setAttribute(name, 'currentColor');
    }
  }
  for (const child of Array.from(element.children)) recolour(child);
}

/**
 * The preview form: width scaled, height left to the view box, drawn inline in the text
 * colour.
 */
export function previewSvg(markup: string, scale: number): SVGSVGElement | null {
  const svg = parseSafeSvg(markup);
  if (!svg) return null;
  ensureViewBox(svg);
  const width = numberAttribute(svg, 'width') ?? viewBoxWidth(svg);
  if (width !== null) svg.setAttribute('width', String(Math.round(width * scale)));
  else svg.setAttribute('width', `${scale}em`);
  svg.removeAttribute('height');
  svg.style.display = 'inline-block';
  svg.style.verticalAlign = 'middle';
  recolour(svg);
  return svg;
}

/** The tile form: fitted into a square of `size` pixels, colours kept. */
export function thumbnailSvg(markup: string, size: number): SVGSVGElement | null {
  const svg = parseSafeSvg(markup);
  if (!svg) return null;
  ensureViewBox(svg);
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  return svg;
}
