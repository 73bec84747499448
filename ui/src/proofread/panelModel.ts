import type { ProofreadFinding } from '../bridge/types';
import { categoryLabel } from './categories';

export const plural = (n: number, one: string, many: string) =>
  `${n.toLocaleString()} ${n === 1 ? one : many}`;

/** The findings the panel lists: with text selected, only those whose span is inside it. */
export function visibleFindings(
  findings: readonly ProofreadFinding[],
  selectionText: string | null,
): ProofreadFinding[] {
  if (!selectionText) return [...findings];
  return findings.filter((f) => selectionText.includes(f.span));
}

export function notebookText(finding: ProofreadFinding): string {
  return `[Proofread · ${categoryLabel(finding.category)}] ${finding.message} — "${finding.span}"`;
}
