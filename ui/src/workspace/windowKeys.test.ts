import { describe, expect, it } from 'vitest';
import { adjacentScene } from './windowKeys';

const order = [
  { id: 'a1', chapterId: 'A' },
  { id: 'a2', chapterId: 'A' },
  { id: 'b1', chapterId: 'B' },
];

describe('next and previous scene', () => {
  it.each([
    ['a1', 1, 'a2'],
    // Crossing into the next chapter, and back.
    ['a2', 1, 'b1'],
    ['b1', -1, 'a2'],
    // Nothing at either end, nor without an active scene or for one the order does not know.
    ['b1', 1, null],
    ['a1', -1, null],
    [null, 1, null],
    ['gone', 1, null],
  ] as const)('from %s by %i is %s', (active, step, expected) => {
    expect(adjacentScene(order, active, step)?.id ?? null).toBe(expected);
  });
});
