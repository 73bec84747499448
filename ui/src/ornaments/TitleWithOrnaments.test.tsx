import { render } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { flag, resolvePositionSize } from './ornamentation';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
}));

const { TitleWithOrnaments } = await import('./TitleWithOrnaments');

afterEach(() => {
  invoke.mockReset();
});

describe('ornamentation values', () => {
  test.each([
    [{}, 'Above', null],
    [{ ornamentSize: 1.5 }, 'Left', 1.5],
    [{ ornamentSize: 1.5, ornamentSizeLeft: 2 }, 'Left', 2],
    [{ ornamentSize: '1.25' }, 'Below', 1.25],
    [{ ornamentSizeAbove: 0 }, 'Above', 0],
    [{ ornamentSize: 'big' }, 'Right', null],
  ] as const)('%j at %s resolves to %s', (group, position, size) => {
    expect(resolvePositionSize(group, position)).toBe(size);
  });

  test.each([
    [true, true],
    ['true', true],
    ['false', false],
    [false, false],
    [null, false],
  ])('flip %j is %s', (value, expected) => {
    expect(flag(value)).toBe(expected);
  });
});

test('a heading with ornaments above, beside and below, with the default gaps', async () => {
  invoke.mockImplementation((command, args) => {
    if (command === 'ornaments.display') {
      return Promise.resolve(
        Object.fromEntries((args?.ids as string[]).map((id) => [id, { kind: 'text', text: id }])),
      );
    }
    return Promise.reject(new Error(command));
  });
  const view = render(
    <TitleWithOrnaments
      title="Chapter One"
      ornamentation={{
        ornamentAbove: 'up',
        ornamentLeft: 'left',
        ornamentRight: 'right',
        ornamentBelow: 'down',
        ornamentRightFlipH: true,
        ornamentSpacingAbove: '20pt',
      }}
    />,
  );
  await view.findByText('down');
  expect(view.container.textContent).toBe('upleftChapter Onerightdown');
  const at = (id: string) =>
    view.container.querySelector<HTMLElement>(`.ornament-display[data-ornament-id="${id}"]`);
  expect(at('up')?.style.marginBottom).toBe('8pt');
  expect(at('down')?.style.marginTop).toBe('20pt');
  expect(at('left')?.style.marginRight).toBe('0.75em');
  expect(at('right')?.style.transform).toBe('scaleX(-1)');
});
