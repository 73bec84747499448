import { describe, expect, test } from 'vitest';
import { parseSafeSvg, previewSvg, thumbnailSvg } from './svg';

const wrap = (inner: string, attrs = 'width="48" height="48" viewBox="0 0 48 48"') =>
  `<svg xmlns="http://www.w3.org/2000/svg" ${attrs}>${inner}</svg>`;

describe('safe SVG', () => {
  test.each([
    ['a script element', '<script>alert(1)</script><circle r="4"/>', /script|alert/],
    ['an event attribute', '<circle r="4" onclick="alert(1)"/>', /onclick|alert/],
    [
      'a foreign object',
      '<foreignObject><div>x</div></foreignObject><rect width="1"/>',
      /foreign|div/i,
    ],
    [
      'a link reference',
      '<use href="#a"/><a href="javascript:alert(1)"><path d="M0 0"/></a>',
      /use|href|javascript/,
    ],
    [
      'a style element and attribute',
      '<style>*{}</style><path style="fill:red" d="M0 0"/>',
      /style/,
    ],
    ['an external paint', '<path fill="url(http://x/y#g)" d="M0 0"/>', /url\(/],
    ['an image', '<image href="http://x/y.png"/>', /image/],
    ['text', '<text>hello</text>', /text|hello/],
  ])('drops %s and keeps the drawing', (_name, inner, forbidden) => {
    const svg = parseSafeSvg(wrap(inner));
    expect(svg).not.toBeNull();
    expect(svg?.outerHTML).not.toMatch(forbidden);
  });

  test('keeps paths, shapes and their geometry', () => {
    const svg = parseSafeSvg(
      wrap('<g transform="rotate(45)"><path d="M0 0L4 4" stroke="currentColor"/></g>'),
    );
    expect(svg?.querySelector('path')?.getAttribute('d')).toBe('M0 0L4 4');
    expect(svg?.querySelector('g')?.getAttribute('transform')).toBe('rotate(45)');
  });

  test.each([
    ['not XML', '<svg><path'],
    ['HTML', '<div>no</div>'],
    ['an SVG without its namespace', '<svg width="4"><path d="M0 0"/></svg>'],
  ])('refuses %s', (_name, markup) => {
    expect(parseSafeSvg(markup)).toBeNull();
  });
});

describe('preview form', () => {
  test('scales the width, leaves the height to the view box, and draws in the text colour', () => {
    const svg = previewSvg(
      wrap(
        '<path d="M0 0" fill="#ff0000"/><circle r="2" stroke="none" fill="currentColor"/>',
        'width="120" height="24" viewBox="0 0 120 24"',
      ),
      1.5,
    );
    expect(svg?.getAttribute('width')).toBe('180');
    expect(svg?.hasAttribute('height')).toBe(false);
    expect(svg?.querySelector('path')?.getAttribute('fill')).toBe('currentColor');
    expect(svg?.querySelector('circle')?.getAttribute('stroke')).toBe('none');
  });

  test('a drawing without a view box keeps its proportions', () => {
    const svg = previewSvg(wrap('<path d="M0 0"/>', 'width="40" height="20"'), 1);
    expect(svg?.getAttribute('viewBox')).toBe('0 0 40 20');
    expect(svg?.getAttribute('width')).toBe('40');
  });

  test('a thumbnail fills its square', () => {
    const svg = thumbnailSvg(wrap('<path d="M0 0"/>', 'viewBox="0 0 120 24"'), 32);
    expect([svg?.getAttribute('width'), svg?.getAttribute('height')]).toEqual(['32', '32']);
  });
});
