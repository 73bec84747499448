import type { Mark, Node as PMNode } from '@tiptap/pm/model';
import { formatSize } from './attrs';
import { imageAttributes, ornamentBlockAttributes } from './nodes';

/*
 * The editor's written form of a document, character for character the core writer's output
 * for the same tree. It is written here rather than through the DOM so that escaping does not
 * depend on the browser's serialiser, and so a long scene serialises without building nodes.
 */

function escapeText(text: string): string {
  return text.replace(/[&<>\u00a0]/g, (c) =>
    c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&nbsp;',
  );
}

const ATTRIBUTE_ESCAPES: Record<string, string> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  '\n': '&#10;',
  '\r': '&#13;',
  '\t': '&#9;',
  '\u00a0': '&nbsp;',
};

export function escapeAttribute(value: string): string {
  return value.replace(/[&<>"\n\r\t\u00a0]/g, (c) => ATTRIBUTE_ESCAPES[c] ?? c);
}

function attributes(attrs: Record<string, string>): string {
  let out = '';
  for (const [name, value] of Object.entries(attrs)) out += ` ${name}="${escapeAttribute(value)}"`;
  return out;
}

function openMark(mark: Mark): string {
  switch (mark.type.name) {
    case 'link': {
      let out = `<a href="${escapeAttribute(String(mark.attrs.href ?? ''))}" target="_blank" rel="noopener noreferrer nofollow"`;
      if (mark.attrs.title) out += ` title="${escapeAttribute(String(mark.attrs.title))}"`;
      return `${out}>`;
    }
    case 'comment':
      return `<span data-comment-id="${escapeAttribute(String(mark.attrs.commentId))}" class="comment-highlight">`;
    case 'fontFamily': {
      const family = escapeAttribute(String(mark.attrs.fontFamily));
      return `<span data-font-family="${family}" style="font-family: ${family}">`;
    }
    case 'bold':
      return '<strong>';
    case 'italic':
      return '<em>';
    case 'underline':
      return '<u>';
    case 'strike':
      return '<s>';
    case 'code':
      return '<code>';
    default:
      return '';
  }
}

function closeMark(mark: Mark): string {
  switch (mark.type.name) {
    case 'link':
      return '</a>';
    case 'comment':
    case 'fontFamily':
      return '</span>';
    case 'bold':
      return '</strong>';
    case 'italic':
      return '</em>';
    case 'underline':
      return '</u>';
    case 'strike':
      return '</s>';
    case 'code':
      return '</code>';
    default:
      return '';
  }
}

function inlineAtom(node: PMNode): string {
  switch (node.type.name) {
    case 'text':
      return escapeText(node.text ?? '');
    case 'hardBreak':
      return '<br>';
    case 'ornamentInline':
      return `<span class="ornament-inline" data-ornament-id="${escapeAttribute(String(node.attrs.ornamentId))}" data-ornament-size="${formatSize(Number(node.attrs.ornamentSize))}"></span>`;
    default:
      return '';
  }
}

function inlines(parent: PMNode): string {
  // Marks stay open across neighbours that share them, outermost first.
  let out = '';
  const open: Mark[] = [];
  parent.forEach((node) => {
    let keep = 0;
    while (keep < open.length && keep < node.marks.length) {
      const active = open[keep];
      const wanted = node.marks[keep];
      if (!active || !wanted || !active.eq(wanted)) break;
      keep++;
    }
    while (open.length > keep) {
      const mark = open.pop();
      if (mark) out += closeMark(mark);
    }
    for (const mark of node.marks.slice(keep)) {
      out += openMark(mark);
      open.push(mark);
    }
    out += inlineAtom(node);
  });
  for (let mark = open.pop(); mark; mark = open.pop()) out += closeMark(mark);
  return out;
}

function alignStyle(node: PMNode): string {
  return ` style="text-align: ${String(node.attrs.textAlign ?? 'left')}"`;
}

function children(node: PMNode): string {
  let out = '';
  node.forEach((child) => {
    out += block(child);
  });
  return out;
}

function block(node: PMNode): string {
  switch (node.type.name) {
    case 'paragraph':
      return `<p${alignStyle(node)}>${inlines(node)}</p>`;
    case 'heading': {
      const level = Math.min(Math.max(Number(node.attrs.level), 1), 3);
      return `<h${level}${alignStyle(node)}>${inlines(node)}</h${level}>`;
    }
    case 'blockquote':
      return `<blockquote>${children(node)}</blockquote>`;
    case 'bulletList':
      return `<ul>${children(node)}</ul>`;
    case 'orderedList': {
      let attrs = '';
      if (node.attrs.start !== 1) attrs += ` start="${Number(node.attrs.start)}"`;
      if (node.attrs.type) attrs += ` type="${escapeAttribute(String(node.attrs.type))}"`;
      return `<ol${attrs}>${children(node)}</ol>`;
    }
    case 'listItem':
      return `<li>${children(node)}</li>`;
    case 'codeBlock': {
      const language = node.attrs.language as string | null;
      const text = node.textContent;
      // Readers drop one final line feed, so code ending in one gets a second.
      const extra = text.endsWith('\n') ? '\n' : '';
      const cls = language ? ` class="language-${escapeAttribute(language)}"` : '';
      return `<pre><code${cls}>${escapeText(text)}${extra}</code></pre>`;
    }
    case 'image':
      return `<img${attributes(imageAttributes(node.attrs))}>`;
    case 'ornamentBlock':
      return `<div${attributes(ornamentBlockAttributes(node.attrs))}></div>`;
    default:
      return '';
  }
}

/** The content fragment of a document (or of any block node's children). */
export function writeContentHtml(doc: PMNode): string {
  return children(doc);
}
