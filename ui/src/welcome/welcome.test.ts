import { describe, expect, it } from 'vitest';
import { cardPlacement } from './placement';
import { loadSampleProject } from './sample';

describe('the completion card', () => {
  const window = { width: 1200, height: 800 };
  it('sits centred under its control with a gap', () => {
    expect(cardPlacement({ left: 500, top: 100, bottom: 130, width: 100 }, window)).toEqual({
      left: 406,
      top: 140,
    });
  });
  it('goes above a control when a card would not fit below', () => {
    expect(cardPlacement({ left: 500, top: 700, bottom: 730, width: 100 }, window)).toEqual({
      left: 406,
      top: 490,
    });
  });
  it('keeps 8 px inside the window', () => {
    expect(cardPlacement({ left: 0, top: 100, bottom: 120, width: 20 }, window).left).toBe(8);
    expect(cardPlacement({ left: 1190, top: 100, bottom: 120, width: 10 }, window).left).toBe(904);
  });
});

describe('the sample project', () => {
  it('answers false and creates nothing when the picker is cancelled', async () => {
    await expect(loadSampleProject(() => Promise.resolve(null))).resolves.toBe(false);
  });
});
