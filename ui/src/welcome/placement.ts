export const CARD_WIDTH = 288;
/** The height a card is assumed to need when deciding whether it fits below its control. */
export const CARD_HEIGHT = 200;
const GAP = 10;
const MARGIN = 8;

interface Rect {
  left: number;
  top: number;
  bottom: number;
  width: number;
}

/**
 * Where the card goes: centred under the control with a gap, above it when a card would not fit
 * below, kept inside the window's edges; the top right corner without a control.
 */
export function cardPlacement(
  control: Rect | null,
  window: { width: number; height: number },
): { left: number; top: number } {
  const clampLeft = (left: number) =>
    Math.max(MARGIN, Math.min(left, window.width - CARD_WIDTH - MARGIN));
  if (!control) return { left: clampLeft(window.width - CARD_WIDTH - MARGIN), top: 56 };
  const left = clampLeft(control.left + control.width / 2 - CARD_WIDTH / 2);
  const below = control.bottom + GAP;
  const fitsBelow = below + CARD_HEIGHT <= window.height - MARGIN;
  const top = fitsBelow ? below : Math.max(MARGIN, control.top - GAP - CARD_HEIGHT);
  return { left, top };
}
