import type { InvokeOptions } from './client';
import type { Commands, Events } from './catalogue.gen';

/** What a catalogue says of each command: the arguments it takes and the answer it gives. */
export type CatalogueShape<C> = { [K in keyof C]: { args: object; result: unknown } };

/** Arguments, then options; the arguments may be left out when none of them is required. */
export type CallArgsIn<C extends CatalogueShape<C>, K extends keyof C> =
  Record<string, never> extends C[K]['args']
    ? [args?: C[K]['args'], options?: InvokeOptions]
    : [args: C[K]['args'], options?: InvokeOptions];

/** A call of any command of catalogue `C`, checked against its row. */
export type InvokeIn<C extends CatalogueShape<C>> = <K extends keyof C & string>(
  name: K,
  ...rest: CallArgsIn<C, K>
) => Promise<C[K]['result']>;

/** Every command name the core and the host answer. */
export type CommandName = keyof Commands;
/** The arguments a command's row declares. */
export type ArgsOf<K extends CommandName> = Commands[K]['args'];
/** The answer a command's row declares. */
export type ResultOf<K extends CommandName> = Commands[K]['result'];
export type CallArgs<K extends CommandName> = CallArgsIn<Commands, K>;

export type EventName = keyof Events;
export type PayloadOf<E extends EventName> = Events[E];

/** The commands of catalogue `C` whose row does not type its answer yet. */
export type UntypedIn<C extends CatalogueShape<C>> = {
  [K in keyof C]: unknown extends C[K]['result'] ? K : never;
}[keyof C];
export type UntypedCommand = UntypedIn<Commands>;
