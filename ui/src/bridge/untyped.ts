import { invoke } from './index';
import type { CallArgs, ResultOf, UntypedCommand } from './typing';

/**
 * The one place an answer gets a type the catalogue does not give it: for a command whose row
 * answers `unknown`, the calling function's declared return type names the answer. Once the
 * row declares its answer the command is no longer an `UntypedCommand`, so the call stops
 * compiling and moves to `invoke`, where the row's type is checked against the caller's.
 */
export function invokeUntyped<K extends UntypedCommand, T>(
  name: K,
  ...rest: CallArgs<K>
): Promise<T> {
  const answer: Promise<ResultOf<K>> = invoke(name, ...rest);
  return answer as Promise<T>;
}
