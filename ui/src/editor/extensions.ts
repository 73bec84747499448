import type { AnyExtension } from '@tiptap/core';
import {
  ImageWithView,
  LinkClicks,
  OrnamentBlockWithView,
  OrnamentInlineWithView,
  Placeholder,
  PlainEnter,
} from './behaviour';
import { CommentLayer } from './comments';
import { FocusHighlight } from './focus';
import { contentExtensions } from './schema';
import { ProofreadLayer } from '../proofread/proofreadLayer';
import { SearchLayer } from './searchLayer';
import { SpellingLayer } from './spelling';
import { Typography } from './typography';

const WITH_VIEWS: Record<string, AnyExtension> = {
  image: ImageWithView,
  ornamentBlock: OrnamentBlockWithView,
  ornamentInline: OrnamentInlineWithView,
};

/**
 * The main editor has the placeholder, focus, search, spelling and proofreading layers; the
 * reference pane does without.
 */
export function editorExtensions(kind: 'main' | 'reference'): AnyExtension[] {
  const base = contentExtensions().map((extension) => WITH_VIEWS[extension.name] ?? extension);
  const shared = [...base, Typography, PlainEnter, LinkClicks, CommentLayer];
  return kind === 'main'
    ? [...shared, Placeholder, FocusHighlight, SearchLayer, SpellingLayer, ProofreadLayer]
    : shared;
}
