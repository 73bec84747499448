/** The label a rename stores, or null when the edit is to be ignored (empty or unchanged). */
export function renamedLabel(previous: string, typed: string): string | null {
  const label = typed.trim();
  return label && label !== previous ? label : null;
}
