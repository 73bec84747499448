import { describe, expectTypeOf, it } from 'vitest';
import type { Commands, Events } from './catalogue.gen';
import { invoke, listen } from './index';
import type { CommandName, EventName, InvokeIn, PayloadOf, UntypedIn } from './typing';

// These checks are made by the compiler (`npm run build` type-checks the tests): an expected
// error that does not occur is itself an error, so loosening the bridge's types fails the
// build rather than passing in silence. Nothing is sent; every call sits in an uncalled function.

interface Fixture {
  'editorStore.rename': { args: { id: string; title: string }; result: boolean };
  'editorStore.addChapter': { args: { partId?: string }; result: string };
  app_info: { args: Record<string, never>; result: { version: string } };
}
declare const call: InvokeIn<Fixture>;

describe('the typed bridge', () => {
  it('is the catalogue: the page invokes only what the generated file declares', () => {
    expectTypeOf(invoke).toEqualTypeOf<InvokeIn<Commands>>();
    expectTypeOf<'app_info'>().toExtend<CommandName>();
    expectTypeOf<'no_such_command'>().not.toExtend<CommandName>();
    expectTypeOf<'shell-menu'>().toExtend<EventName>();
    expectTypeOf<PayloadOf<'shell-menu'>>().toEqualTypeOf<Events['shell-menu']>();
    const unsent = () => {
      // @ts-expect-error a name outside the catalogue
      void invoke('no_such_command');
      // @ts-expect-error an event nobody sends
      listen('no-such-event', () => undefined);
      listen('shell-menu', (id) => {
        expectTypeOf(id).toEqualTypeOf<string>();
      });
    };
    expectTypeOf(unsent).toBeFunction();
  });

  it('checks names, arguments and answers against the rows', () => {
    const unsent = () => {
      expectTypeOf(call('editorStore.rename', { id: 'a', title: 'B' })).toEqualTypeOf<
        Promise<boolean>
      >();
      expectTypeOf(call('editorStore.addChapter')).toEqualTypeOf<Promise<string>>();
      expectTypeOf(call('app_info')).resolves.toEqualTypeOf<{ version: string }>();
      // @ts-expect-error an argument of the wrong type
      void call('editorStore.rename', { id: 1, title: 'B' });
      // @ts-expect-error a required argument left out
      void call('editorStore.rename', { id: 'a' });
      // @ts-expect-error required arguments cannot be left out altogether
      void call('editorStore.rename');
      // @ts-expect-error an argument the row does not declare
      void call('editorStore.rename', { id: 'a', title: 'B', colour: 'red' });
      // @ts-expect-error a command without arguments takes none
      void call('app_info', { id: 'a' });
      // @ts-expect-error an unknown name
      void call('editorStore.renme', { id: 'a', title: 'B' });
    };
    expectTypeOf(unsent).toBeFunction();
  });

  it('lets only rows that answer unknown be typed by their caller', () => {
    interface Mixed {
      typed: { args: Record<string, never>; result: string };
      untyped: { args: Record<string, never>; result: unknown };
    }
    expectTypeOf<UntypedIn<Mixed>>().toEqualTypeOf<'untyped'>();
    expectTypeOf<UntypedIn<Fixture>>().toEqualTypeOf<never>();
  });
});
