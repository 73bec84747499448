import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { DOMParser as PMDOMParser } from '@tiptap/pm/model';

/** Reads a fragment without running or loading anything it names (an inert document). */
function inertBody(html: string): HTMLElement {
  const parsed = new window.DOMParser().parseFromString(
    `<!DOCTYPE html><html><body>${html}</body></html>`,
    'text/html',
  );
  liftImages(parsed.body);
  openWithParagraphs(parsed.body);
  return parsed.body;
}

const TEXT_BLOCKS = 'p, h1, h2, h3, h4, h5, h6';

function holdsContent(fragment: DocumentFragment): boolean {
  return (
    fragment.textContent.replace(/[ \t\n\r\f]+/g, '') !== '' ||
    fragment.querySelector('br, img, span.ornament-inline') !== null
  );
}

/**
 * Images are blocks: an image inside a paragraph or heading splits it into the text before,
 * the image and the text after, and pieces left without content disappear (not kept as empty
 * paragraphs, which an author's empty paragraph would be).
 */
function liftImages(body: HTMLElement): void {
  for (;;) {
    let image: HTMLImageElement | null = null;
    let block: Element | null = null;
    for (const img of Array.from(body.querySelectorAll('img'))) {
      block = img.parentElement?.closest(TEXT_BLOCKS) ?? null;
      if (block) {
        image = img;
        break;
      }
    }
    if (!image || !block) return;
    const doc = block.ownerDocument;
    const piece = (setEdges: (range: Range) => void) => {
      const range = doc.createRange();
      setEdges(range);
      const shell = block.cloneNode(false) as HTMLElement;
      shell.appendChild(range.cloneContents());
      return shell;
    };
    const before = piece((r) => {
      r.setStart(block, 0);
      r.setEndBefore(image);
    });
    const after = piece((r) => {
      r.setStartAfter(image);
      r.setEnd(block, block.childNodes.length);
    });
    const parts: globalThis.Node[] = [];
    const asFragment = (el: HTMLElement) => {
      const f = doc.createDocumentFragment();
      f.append(...Array.from(el.childNodes).map((n) => n.cloneNode(true)));
      return f;
    };
    if (holdsContent(asFragment(before))) parts.push(before);
    parts.push(image.cloneNode(false));
    if (holdsContent(asFragment(after))) parts.push(after);
    block.replaceWith(...parts);
  }
}

const NON_PARAGRAPH_BLOCKS = new Set(['UL', 'OL', 'BLOCKQUOTE', 'PRE', 'H1', 'H2', 'H3', 'IMG']);
const TRANSPARENT_BLOCKS = new Set(['DIV', 'SECTION', 'ARTICLE', 'MAIN', 'HEADER', 'FOOTER']);

/** Whether the editor will open `container`'s content with a paragraph. */
function opensWithParagraph(container: Element): boolean {
  for (const child of Array.from(container.childNodes)) {
    if (child.nodeType === 3) {
      if (/[^ \t\n\r\f]/.test(child.nodeValue ?? '')) return true;
      continue;
    }
    if (!(child instanceof Element)) continue;
    const tag = child.tagName;
    if (tag === 'HR' || tag === 'SCRIPT' || tag === 'STYLE') continue;
    if (NON_PARAGRAPH_BLOCKS.has(tag)) return false;
    if (
      tag === 'DIV' &&
      child.classList.contains('ornament-block') &&
      child.getAttribute('data-ornament-id')?.trim()
    ) {
      return false;
    }
    if (TRANSPARENT_BLOCKS.has(tag)) {
      if (
        child.textContent.trim() === '' &&
        !child.querySelector('img, ul, ol, pre, blockquote, div.ornament-block')
      )
        continue;
      return opensWithParagraph(child);
    }
    return true;
  }
  return true;
}

/** Quotations and list items start with a paragraph; one is added where they do not. */
function openWithParagraphs(body: HTMLElement): void {
  for (const container of Array.from(body.querySelectorAll('blockquote, li'))) {
    if (!opensWithParagraph(container)) {
      container.insertBefore(body.ownerDocument.createElement('p'), container.firstChild);
    }
  }
}

function trimTextBlock(node: PMNode, schema: Schema): PMNode {
  const inline: PMNode[] = [];
  node.forEach((child) => inline.push(child));
  const edits = { changed: false };
  const setText = (index: number, child: PMNode, text: string) => {
    edits.changed = true;
    if (text === '') inline.splice(index, 1);
    else inline[index] = schema.text(text, child.marks);
  };
  const first = inline[0];
  const firstText = first?.text ?? '';
  if (first && firstText.startsWith(' ')) setText(0, first, firstText.slice(1));
  // A space before a line break or at the end of a block is not written by any reader.
  for (let i = inline.length - 1; i >= 0; i--) {
    const child = inline[i];
    const next = inline[i + 1];
    const atEdge = next === undefined || next.type.name === 'hardBreak';
    const text = child?.text ?? '';
    if (child && atEdge && text.endsWith(' ')) setText(i, child, text.slice(0, -1));
  }
  return edits.changed ? node.type.create(node.attrs, inline, node.marks) : node;
}

function normalize(node: PMNode, schema: Schema): PMNode {
  if (node.isTextblock) return node.type.name === 'codeBlock' ? node : trimTextBlock(node, schema);
  if (node.isLeaf) return node;
  const children: PMNode[] = [];
  node.forEach((child) => {
    children.push(normalize(child, schema));
  });
  const changed = children.some((child, index) => child !== node.child(index));
  return changed ? node.type.create(node.attrs, children, node.marks) : node;
}

/**
 * The editor's document for a content fragment: the schema's reading of it, with the white
 * space the core's reader also drops, and one empty paragraph after a last block that is not a
 * paragraph. The empty string opens as one empty paragraph.
 */
export function parseContent(html: string, schema: Schema): PMNode {
  const parsed = PMDOMParser.fromSchema(schema).parse(inertBody(html));
  let doc = normalize(parsed, schema);
  const paragraph = schema.nodes.paragraph;
  if (paragraph && (doc.childCount === 0 || doc.lastChild?.type !== paragraph)) {
    doc = doc.copy(doc.content.addToEnd(paragraph.create()));
  }
  return doc;
}
