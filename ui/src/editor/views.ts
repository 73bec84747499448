import type { NodeViewRendererProps } from '@tiptap/core';
import { assetPathFromUrl, projectAssetUrl } from '../assets/assetUrl';
import { urlScheme } from './schema/attrs';

/** Where the page loads an image's stored source from. */
export function imageDisplayUrl(src: string): string {
  const path = assetPathFromUrl(src);
  if (path !== null) return projectAssetUrl(path);
  if (urlScheme(src) === '' && !src.startsWith('/')) return projectAssetUrl(src);
  return src;
}

function applyImage(img: HTMLImageElement, attrs: Record<string, unknown>): void {
  const src = typeof attrs.src === 'string' ? attrs.src : '';
  img.src = imageDisplayUrl(src);
  img.alt = typeof attrs.alt === 'string' ? attrs.alt : '';
  const percent = typeof attrs.widthPercent === 'number' ? attrs.widthPercent : 100;
  img.style.width = `${percent}%`;
  const align = attrs.align;
  img.style.marginLeft = align === 'left' ? '0' : 'auto';
  img.style.marginRight = align === 'right' ? '0' : 'auto';
}

export function imageView({ node }: NodeViewRendererProps) {
  const dom = document.createElement('div');
  dom.className = 'content-image';
  const img = document.createElement('img');
  img.draggable = false;
  applyImage(img, node.attrs);
  dom.appendChild(img);
  return {
    dom,
    update: (next: typeof node) => {
      if (next.type !== node.type) return false;
      applyImage(img, next.attrs);
      return true;
    },
  };
}
