import { useLayoutEffect, useRef } from 'react';
import { thumbnailSvg } from './svg';
import type { OrnamentRecord } from './types';
import { imageOrnamentUrl } from './urls';
import { useDisplayEntry } from './useDisplayEntry';

function SvgTile({ markup, size, fallback }: { markup: string; size: number; fallback: string }) {
  const ref = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const host = ref.current;
    if (!host) return;
    const svg = thumbnailSvg(markup, size);
    if (svg) host.replaceChildren(svg);
    else host.textContent = fallback;
  }, [markup, size, fallback]);
  return <span ref={ref} className="ornament-thumb-svg" />;
}

/** An ornament fitted into a square of `size` pixels, for tiles and the picker's trigger. */
export function OrnamentThumb({ record, size }: { record: OrnamentRecord; size: number }) {
  const entry = useDisplayEntry(record.id);
  const box = { width: size, height: size };
  const textTile = (text: string) => (
    <span className="ornament-thumb-text" style={{ fontSize: Math.max(10, 0.6 * size) }}>
      {text}
    </span>
  );
  let inner;
  if (entry?.kind === 'svg') {
    inner = <SvgTile markup={entry.markup} size={size} fallback={record.previewText} />;
  } else if (entry?.kind === 'image') {
    const src = imageOrnamentUrl(entry);
    inner = src ? (
      <img src={src} alt="" draggable={false} style={{ maxWidth: size, maxHeight: size }} />
    ) : (
      textTile(record.previewText)
    );
  } else if (entry?.kind === 'text') {
    inner = textTile(entry.text);
  } else {
    inner = textTile(record.previewText);
  }
  return (
    <span className="ornament-thumb" style={box} aria-hidden="true">
      {inner}
    </span>
  );
}
