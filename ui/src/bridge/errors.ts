/** A failed command as the author should see it: a stable code and one sentence. */
export class BridgeError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = 'BridgeError';
    this.code = code;
  }
}

export const CANCELLED = 'cancelled';
export const DISCONNECTED = 'disconnected';

export function isBridgeError(value: unknown): value is BridgeError {
  return value instanceof BridgeError;
}

/** The sentence to show for any failure, whatever was thrown. */
export function errorMessage(value: unknown): string {
  if (value instanceof Error && value.message) return value.message;
  if (typeof value === 'string' && value) return value;
  return 'Something unexpected went wrong.';
}
