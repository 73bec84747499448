import type { TreeLabels } from '../tree/model';

/** What `import.run` answers: the counts of the merged import, its warnings and a title. */
export interface ImportResult {
  wordCount: number;
  parts: number;
  chapters: number;
  scenes: number;
  frontMatter: number;
  backMatter: number;
  warnings: string[];
  suggestedTitle: string;
}

const count = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;

/** Reads the core's answer field by field; anything missing counts as nothing. */
export function readImportResult(answer: unknown): ImportResult {
  const record =
    typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  const warnings = Array.isArray(record.warnings)
    ? record.warnings.filter((w): w is string => typeof w === 'string')
    : [];
  return {
    wordCount: count(record.wordCount),
    parts: count(record.parts),
    chapters: count(record.chapters),
    scenes: count(record.scenes),
    frontMatter: count(record.frontMatter),
    backMatter: count(record.backMatter),
    warnings,
    suggestedTitle: typeof record.suggestedTitle === 'string' ? record.suggestedTitle : '',
  };
}

const numberFormat = new Intl.NumberFormat('en-US');

export const wordsDetected = (result: ImportResult): string =>
  `${numberFormat.format(result.wordCount)} words detected`;

export interface CountRow {
  key: string;
  count: number;
  label: string;
}

/**
 * The structure found, under the structural labels (singular for one); rows whose count is
 * zero are left out.
 */
export function countRows(result: ImportResult, labels: TreeLabels): CountRow[] {
  const rows: CountRow[] = [
    { key: 'parts', count: result.parts, label: result.parts === 1 ? labels.part : labels.parts },
    {
      key: 'chapters',
      count: result.chapters,
      label: result.chapters === 1 ? labels.chapter : labels.chapters,
    },
    {
      key: 'scenes',
      count: result.scenes,
      label: result.scenes === 1 ? labels.scene : labels.scenes,
    },
    { key: 'front', count: result.frontMatter, label: 'Front Matter Artifacts' },
    { key: 'back', count: result.backMatter, label: 'Back Matter Artifacts' },
  ];
  return rows.filter((row) => row.count > 0);
}

export const warningsHeading = (n: number): string => (n === 1 ? '1 Warning' : `${n} Warnings`);
