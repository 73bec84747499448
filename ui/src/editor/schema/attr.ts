/**
 * An attribute whose value comes only from its parse rule's getAttrs. Without this, the
 * rich-text component would also read a same-named DOM attribute raw (and turn numeric strings
 * into numbers), bypassing the checks the rules make.
 */
export function attr<T>(defaultValue: T) {
  return { default: defaultValue, parseHTML: () => null };
}

/** An attribute value as text: strings as they are, numbers in decimal, anything else empty. */
export function str(value: unknown, fallback = ''): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  return fallback;
}
