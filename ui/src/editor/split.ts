import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { writeContentHtml } from './schema';
import { parseContent } from './schema/load';
import { countWords } from './wordCount';

export interface SplitPart {
  content: string;
  wordCount: number;
}

function part(doc: PMNode, schema: Schema): SplitPart {
  // Written and read back, so each part is a well-formed document of its own (a cut list
  // item keeps its opening paragraph, a cut ending gets its trailing paragraph).
  const html = writeContentHtml(doc);
  const normal = parseContent(html, schema);
  return {
    content: writeContentHtml(normal),
    wordCount: countWords(normal.textBetween(0, normal.content.size, '\n', ' ')),
  };
}

/** The document cut at `position`: what stays in the scene and what opens the new one. */
export function splitDocument(
  doc: PMNode,
  position: number,
  schema: Schema,
): [SplitPart, SplitPart] {
  const at = Math.min(Math.max(position, 0), doc.content.size);
  return [part(doc.cut(0, at), schema), part(doc.cut(at), schema)];
}
