/** The proofreading categories: key, label in the panel and description in the settings. */
export interface ProofreadCategory {
  key: string;
  label: string;
  description: string;
}

export const SPELLING_CATEGORIES: readonly ProofreadCategory[] = [
  { key: 'spelling', label: 'Spelling', description: 'Misspelled words' },
];

export const GRAMMAR_CATEGORIES: readonly ProofreadCategory[] = [
  { key: 'passive-voice', label: 'Passive Voice', description: 'Passive constructions' },
  { key: 'readability', label: 'Readability', description: 'Overly complex sentences' },
  {
    key: 'repeated-words',
    label: 'Repeated Words',
    description: 'Words repeated in close proximity',
  },
  { key: 'indefinite-article', label: 'Article Usage', description: 'Incorrect "a" vs "an"' },
  { key: 'sentence-spacing', label: 'Spacing', description: 'Inconsistent sentence spacing' },
  { key: 'quotes', label: 'Quotes', description: 'Quote mark consistency' },
  { key: 'contractions', label: 'Contractions', description: 'Contraction consistency' },
];

const STYLE_LABELS: Record<string, string> = {
  'show-dont-tell': 'Show Don’t Tell',
  cliche: 'Cliché',
  'purple-prose': 'Purple Prose',
  'filter-words': 'Filter Words',
  'adverb-overuse': 'Adverb Overuse',
  'dialogue-tags': 'Dialogue Tags',
  'sentence-variety': 'Sentence Variety',
  'head-hopping': 'Head-Hopping',
  punctuation: 'Punctuation',
  homophone: 'Homophone',
  capitalization: 'Capitalization',
};

export const CATEGORY_NOTE =
  'Choose which categories Proofread checks for. Disabled categories are hidden from the panel and inline markers.';

export function categoryLabel(key: string): string {
  return (
    [...SPELLING_CATEGORIES, ...GRAMMAR_CATEGORIES].find((c) => c.key === key)?.label ??
    STYLE_LABELS[key] ??
    key
  );
}

export const LAYER_NAMES = { spelling: 'Spelling', grammar: 'Grammar', style: 'Style' } as const;

export const SEVERITY_GROUPS = [
  { severity: 'error', title: 'Errors' },
  { severity: 'warning', title: 'Warnings' },
  { severity: 'suggestion', title: 'Suggestions' },
] as const;
