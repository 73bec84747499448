import { describe, expect, it } from 'vitest';
import { clockText, lastSevenDays, shiftDay, yearGrid } from './goalsText';
import { readGoalsPayload } from './goalsStore';

describe('the goals panel figures', () => {
  it('lists the last seven days, today last with its unrecorded words', () => {
    const days = lastSevenDays({
      today: '2027-01-03',
      todayWords: 250,
      todayMet: true,
      history: {
        '2026-12-28': { wordsWritten: 900, goalMet: true },
        '2027-01-01': { wordsWritten: 40, goalMet: false },
        '2027-01-03': { wordsWritten: 100, goalMet: false },
      },
    });
    expect(days.map((d) => d.day)).toEqual([
      '2026-12-28',
      '2026-12-29',
      '2026-12-30',
      '2026-12-31',
      '2027-01-01',
      '2027-01-02',
      '2027-01-03',
    ]);
    expect(days.map((d) => d.kind)).toEqual([
      'met',
      'empty',
      'empty',
      'empty',
      'written',
      'empty',
      'met',
    ]);
    // 2027-01-03 is a Sunday.
    expect(days[6]?.letter).toBe('S');
    expect(days[6]?.tooltip).toBe('2027-01-03: 250 words ✓');
    expect(days[4]?.tooltip).toBe('2027-01-01: 40 words');
  });

  it('shifts days across months, years and leap days', () => {
    expect(shiftDay('2027-01-01', -1)).toBe('2026-12-31');
    expect(shiftDay('2028-02-28', 1)).toBe('2028-02-29');
    expect(shiftDay('2027-03-01', -1)).toBe('2027-02-28');
  });

  it('builds a year of weeks ending today, Sunday first, the busiest day darkest', () => {
    const weeks = yearGrid(
      {
        '2027-01-02': { wordsWritten: 2000, goalMet: true },
        '2026-06-01': { wordsWritten: 100, goalMet: false },
        '2025-01-01': { wordsWritten: 5000, goalMet: true },
      },
      '2027-01-03',
    );
    const cells = weeks.flat().filter((c) => c !== null);
    expect(cells).toHaveLength(365);
    expect(cells[cells.length - 1]?.day).toBe('2027-01-03');
    expect(weeks.every((w) => w.length === 7)).toBe(true);
    const byDay = new Map(cells.map((c) => [c.day, c]));
    expect(byDay.get('2027-01-02')?.level).toBe(4);
    expect(byDay.get('2027-01-02')?.kind).toBe('met');
    expect(byDay.get('2026-06-01')?.level).toBe(1);
    // Older than a year: not drawn, and it does not dim the year shown.
    expect(byDay.has('2025-01-01')).toBe(false);
  });

  it('writes a sprint clock as mm:ss', () => {
    expect(clockText(25 * 60)).toBe('25:00');
    expect(clockText(61)).toBe('01:01');
    expect(clockText(-4)).toBe('00:00');
  });

  it('reads a payload field by field and refuses a foreign one', () => {
    expect(readGoalsPayload(null)).toBeNull();
    const read = readGoalsPayload({
      today: '2027-01-03',
      dailyGoal: 'lots',
      history: { '2027-01-02': { wordsWritten: 5, goalMet: true }, nonsense: 3 },
    });
    expect(read?.dailyGoal).toBe(0);
    expect(Object.keys(read?.history ?? {})).toEqual(['2027-01-02']);
  });
});
