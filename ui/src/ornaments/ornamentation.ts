export type OrnamentPosition = 'Above' | 'Below' | 'Left' | 'Right';

/** The ornamentation group of a heading style, as resolved (any key may be missing or null). */
export type Ornamentation = Partial<Record<string, unknown>>;

export function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

/** Numbers stored as text ("1.5") count as numbers. */
export function number(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** "false" stored as text is false. */
export function flag(value: unknown): boolean {
  return value === true || value === 'true';
}

/** A position's own size, else the group's size, else null (the ornament's default then). */
export function resolvePositionSize(o: Ornamentation, position: OrnamentPosition): number | null {
  return number(o[`ornamentSize${position}`]) ?? number(o.ornamentSize);
}
