import type { GoalDay, GoalsState } from '../bridge/goals';

/** The status bar's session figure and its tooltip; none when there is nothing to show. */
export function sessionFigure(
  goals: Pick<GoalsState, 'sessionActive' | 'todayWords' | 'dailyGoal'>,
): { text: string; tooltip: string; met: boolean } | null {
  if (!goals.sessionActive) return null;
  const { todayWords: words, dailyGoal: goal } = goals;
  if (words === 0 && goal === 0) return null;
  if (goal > 0) {
    return {
      text: `${words.toLocaleString()} / ${goal.toLocaleString()}`,
      tooltip: `Session: ${words.toLocaleString()} / ${goal.toLocaleString()} words`,
      met: words >= goal,
    };
  }
  return {
    text: words.toLocaleString(),
    tooltip: `Session: ${words.toLocaleString()} words`,
    met: false,
  };
}

/** "48,210 words · Novel"; none for a manuscript without words. */
export function manuscriptFigure(
  goals: Pick<GoalsState, 'manuscriptTotal' | 'manuscriptType'>,
): string | null {
  if (goals.manuscriptTotal <= 0) return null;
  return `${goals.manuscriptTotal.toLocaleString()} words · ${goals.manuscriptType}`;
}

/** "YYYY-MM-DD" shifted by whole days, in calendar arithmetic (no time zone involved). */
export function shiftDay(day: string, days: number): string {
  const [y, m, d] = day.split('-').map(Number);
  const date = new Date(Date.UTC(y ?? 1970, (m ?? 1) - 1, d ?? 1) + days * 86_400_000);
  return date.toISOString().slice(0, 10);
}

const WEEKDAY_LETTERS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

export function weekdayLetter(day: string): string {
  return WEEKDAY_LETTERS[new Date(`${day}T00:00:00Z`).getUTCDay()] ?? '';
}

export type DayKind = 'met' | 'written' | 'empty';

export function dayKind(entry: GoalDay | undefined): DayKind {
  if (!entry) return 'empty';
  if (entry.goalMet) return 'met';
  return entry.wordsWritten > 0 ? 'written' : 'empty';
}

export interface WeekDay {
  day: string;
  letter: string;
  words: number;
  kind: DayKind;
  tooltip: string;
}

/**
 * The last seven days, today last. Today counts its words not yet recorded, as the session
 * figure does.
 */
export function lastSevenDays(
  goals: Pick<GoalsState, 'history' | 'today' | 'todayWords' | 'todayMet'>,
): WeekDay[] {
  const days: WeekDay[] = [];
  for (let back = 6; back >= 0; back--) {
    const day = shiftDay(goals.today, -back);
    let entry = goals.history[day];
    if (back === 0) entry = { wordsWritten: goals.todayWords, goalMet: goals.todayMet };
    const kind = dayKind(entry);
    const words = entry?.wordsWritten ?? 0;
    days.push({
      day,
      letter: weekdayLetter(day),
      words,
      kind,
      tooltip: `${day}: ${words.toLocaleString()} words${kind === 'met' ? ' ✓' : ''}`,
    });
  }
  return days;
}

/** mm:ss of a count of seconds. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

export interface HeatCell {
  day: string;
  words: number;
  kind: DayKind;
  /** 0 nothing … 4 the most written day of the year. */
  level: number;
}

/**
 * The year up to today as weeks of seven days (Sunday first), oldest week first; days before
 * the first Sunday of the grid and after today are null.
 */
export function yearGrid(history: Record<string, GoalDay>, today: string): (HeatCell | null)[][] {
  const start = shiftDay(today, -364);
  const inYear = Object.entries(history).filter(([day]) => day >= start && day <= today);
  const most = Math.max(1, ...inYear.map(([, e]) => e.wordsWritten));
  const firstSunday = shiftDay(start, -new Date(`${start}T00:00:00Z`).getUTCDay());
  const weeks: (HeatCell | null)[][] = [];
  for (let day = firstSunday; day <= today;) {
    const week: (HeatCell | null)[] = [];
    for (let i = 0; i < 7; i++, day = shiftDay(day, 1)) {
      if (day < start || day > today) {
        week.push(null);
        continue;
      }
      const entry = history[day];
      const words = entry?.wordsWritten ?? 0;
      week.push({
        day,
        words,
        kind: dayKind(entry),
        level: words === 0 ? 0 : Math.min(4, 1 + Math.floor((words / most) * 3.999)),
      });
    }
    weeks.push(week);
  }
  return weeks;
}
