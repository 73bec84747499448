import type { KeyboardEvent } from 'react';

/**
 * The keys of a small drop-down menu: arrows move between its enabled items (wrapping), Escape
 * closes it and gives the focus back to its button, Tab closes it and lets the focus move on.
 */
export function handleMenuKeys(
  event: KeyboardEvent<HTMLElement>,
  menu: HTMLElement | null,
  button: HTMLElement | null,
  close: () => void,
): void {
  const items = Array.from(
    menu?.querySelectorAll<HTMLElement>('[role^="menuitem"]:not([disabled])') ?? [],
  );
  const index = items.findIndex((item) => item === document.activeElement);
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    close();
    button?.focus();
  } else if (event.key === 'ArrowDown') {
    event.preventDefault();
    items[(index + 1) % items.length]?.focus();
  } else if (event.key === 'ArrowUp') {
    event.preventDefault();
    items[(index - 1 + items.length) % items.length]?.focus();
  } else if (event.key === 'Tab') {
    close();
  }
}
