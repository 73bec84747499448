import type { GoalDay } from '../bridge/goals';
import { yearGrid } from './goalsText';

/** The last year of writing, a square per day (weeks as columns), met days marked. */
export function YearHeatMap({
  history,
  today,
}: {
  history: Record<string, GoalDay>;
  today: string;
}) {
  if (!today) return null;
  const weeks = yearGrid(history, today);
  const written = Object.values(history).filter((e) => e.wordsWritten > 0).length;
  const met = Object.values(history).filter((e) => e.goalMet).length;
  return (
    <div className="goals-year">
      <div
        className="goals-year__grid"
        role="img"
        aria-label={`${written} days written, ${met} met`}
      >
        {weeks.map((week, w) => (
          <div key={w} className="goals-year__week">
            {week.map((cell, d) =>
              cell ? (
                <div
                  key={cell.day}
                  className={`goals-year__day goals-year__day--l${cell.level}${
                    cell.kind === 'met' ? ' goals-year__day--met' : ''
                  }`}
                  title={`${cell.day}: ${cell.words.toLocaleString()} words${
                    cell.kind === 'met' ? ' ✓' : ''
                  }`}
                />
              ) : (
                <div key={`gap-${d}`} className="goals-year__day goals-year__day--none" />
              ),
            )}
          </div>
        ))}
      </div>
      <p className="goals-note">
        {written} {written === 1 ? 'day' : 'days'} written · {met} met
      </p>
    </div>
  );
}
