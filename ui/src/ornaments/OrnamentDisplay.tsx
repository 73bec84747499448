import { useEffect, useLayoutEffect, useRef, type CSSProperties } from 'react';
import { ensureOrnamentCatalogue, useOrnamentCatalogue } from './catalogue';
import { previewSvg } from './svg';
import type { OrnamentDisplayEntry } from './types';
import { imageOrnamentUrl } from './urls';
import { useDisplayEntry } from './useDisplayEntry';

export interface OrnamentDisplayProps {
  id: string;
  /** Size multiplier; the ornament's own default size when not given. */
  size?: number | null;
  /** Sits in a line of text rather than on a line of its own. */
  inline?: boolean;
  flipH?: boolean;
  flipV?: boolean;
  style?: CSSProperties;
  className?: string;
  /** Show a marker for an id that resolves nowhere instead of nothing (for editing). */
  showMissing?: boolean;
}

function SvgDrawing({
  markup,
  scale,
  fallback,
}: {
  markup: string;
  scale: number;
  fallback: string;
}) {
  const ref = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const host = ref.current;
    if (!host) return;
    const svg = previewSvg(markup, scale);
    if (svg) host.replaceChildren(svg);
    else host.textContent = fallback;
  }, [markup, scale, fallback]);
  return <span ref={ref} className="ornament-svg" data-kind="svg" />;
}

function textStyle(scale: number): CSSProperties {
  return { fontSize: `${scale}em`, lineHeight: 1.4, color: 'inherit' };
}

function drawing(entry: OrnamentDisplayEntry | null | undefined, scale: number, preview: string) {
  if (entry === undefined) {
    return preview === '' ? null : (
      <span style={textStyle(scale)} data-kind="loading">
        {preview}
      </span>
    );
  }
  if (entry === null) return null;
  switch (entry.kind) {
    case 'svg':
      return <SvgDrawing markup={entry.markup} scale={scale} fallback={preview} />;
    case 'text':
      return (
        <span style={textStyle(scale)} data-kind="text">
          {entry.text}
        </span>
      );
    case 'image': {
      const src = imageOrnamentUrl(entry);
      if (!src) return null;
      return (
        <img
          src={src}
          alt={preview}
          draggable={false}
          data-kind="image"
          style={{ maxHeight: `${2 * scale}em`, maxWidth: '100%', verticalAlign: 'middle' }}
        />
      );
    }
  }
}

/** One ornament drawn at a size, in the surrounding text colour. */
export function OrnamentDisplay({
  id,
  size,
  inline = false,
  flipH = false,
  flipV = false,
  style,
  className,
  showMissing = false,
}: OrnamentDisplayProps) {
  const record = useOrnamentCatalogue((s) => s.byId.get(id));
  const entry = useDisplayEntry(id);
  useEffect(() => {
    void ensureOrnamentCatalogue();
  }, []);

  const scale = typeof size === 'number' && size > 0 ? size : (record?.defaultSize ?? 1);
  const transforms = [flipH ? 'scaleX(-1)' : '', flipV ? 'scaleY(-1)' : ''].filter(Boolean);
  const shown = drawing(entry, scale, record?.previewText ?? '');
  const classes = ['ornament-display', inline ? 'is-inline' : 'is-block', className ?? ''];

  if (!shown) {
    if (!showMissing || entry === undefined) return null;
    return (
      <span className="ornament-display ornament-missing" title={`Unknown ornament "${id}"`}>
        {id}
      </span>
    );
  }
  return (
    <span
      className={classes.join(' ').trim()}
      data-ornament-id={id}
      title={record?.name}
      style={{
        display: inline ? 'inline-block' : 'block',
        color: 'inherit',
        lineHeight: 1.4,
        transform: transforms.length ? transforms.join(' ') : undefined,
        ...style,
      }}
    >
      {shown}
    </span>
  );
}
