import { useState } from 'react';
import { errorMessage } from '../bridge/errors';
import {
  pauseSprint,
  resumeSprint,
  setDailyGoal,
  setProjectDeadline,
  setProjectGoal,
  setSprintDuration,
  startSprint,
  stopSprint,
} from '../bridge/goals';
import { useGoalsStore } from './goalsStore';
import { clockText, lastSevenDays } from './goalsText';
import { YearHeatMap } from './YearHeatMap';
import './goals.css';

const report = (what: string) => (error: unknown) => {
  console.error(`[goals] ${what} failed:`, errorMessage(error));
};

function Progress({ value, max, met }: { value: number; max: number; met?: boolean }) {
  const share = max > 0 ? Math.min(1, value / max) : 0;
  return (
    <div
      className={`goals-progress${met ? ' goals-progress--met' : ''}`}
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={max}
      aria-valuenow={Math.min(value, max)}
    >
      <div className="goals-progress__fill" style={{ width: `${share * 100}%` }} />
    </div>
  );
}

/**
 * A whole-number field that applies what was typed when it loses focus. Keyed by the stored
 * value, so a change from the core starts a fresh draft.
 */
function NumberField({
  label,
  value,
  placeholder,
  min,
  max,
  onApply,
}: {
  label: string;
  value: number;
  placeholder: string;
  min?: number;
  max?: number;
  onApply: (value: number | null) => void;
}) {
  const shown = value > 0 ? String(value) : '';
  const [draft, setDraft] = useState(shown);
  return (
    <label className="goals-field">
      <span>{label}</span>
      <input
        type="number"
        inputMode="numeric"
        min={min ?? 0}
        max={max}
        placeholder={placeholder}
        value={draft}
        onChange={(e) => {
          setDraft(e.target.value);
        }}
        onBlur={() => {
          const trimmed = draft.trim();
          const parsed = trimmed === '' ? null : Math.round(Number(trimmed));
          onApply(parsed === null || Number.isFinite(parsed) ? parsed : null);
        }}
      />
    </label>
  );
}

export function GoalsPanel() {
  const goals = useGoalsStore();
  const [settingsOpen, setSettingsOpen] = useState(
    goals.projectGoal === 0 && goals.dailyGoal === 0,
  );
  const week = lastSevenDays(goals);
  const remaining = Math.max(0, goals.projectGoal - goals.manuscriptTotal);
  const sprintSeconds = goals.sprintDuration * 60;
  return (
    <div className="goals-panel">
      <section className="goals-section" aria-label="Today's Session">
        <h3 className="goals-section__title">Today&apos;s Session</h3>
        <p className="goals-figure">
          <span className="goals-figure__value" data-testid="goals-today">
            {goals.todayWords.toLocaleString()}
          </span>{' '}
          <span>words</span>
          {goals.dailyGoal > 0 ? (
            <span className="goals-figure__goal"> / {goals.dailyGoal.toLocaleString()}</span>
          ) : null}
        </p>
        {goals.dailyGoal > 0 ? (
          <Progress value={goals.todayWords} max={goals.dailyGoal} met={goals.todayMet} />
        ) : null}
        {goals.dailyGoal > 0 && goals.todayMet ? (
          <p className="goals-met">Daily goal reached!</p>
        ) : null}
      </section>

      {goals.projectGoal > 0 ? (
        <section className="goals-section" aria-label="Project Progress">
          <h3 className="goals-section__title">Project Progress</h3>
          <p className="goals-figure">
            <span className="goals-figure__value" data-testid="goals-project-total">
              {goals.manuscriptTotal.toLocaleString()}
            </span>
            <span className="goals-figure__goal">
              {' '}
              / {goals.projectGoal.toLocaleString()} words
            </span>
          </p>
          <Progress value={goals.manuscriptTotal} max={goals.projectGoal} />
          <p className="goals-note">{remaining.toLocaleString()} remaining</p>
          {goals.projectDeadline ? <p className="goals-note">{goals.projectDeadline}</p> : null}
          {goals.recommendedDaily > 0 ? (
            <p className="goals-note">
              Recommended: {goals.recommendedDaily.toLocaleString()} words/day to hit deadline
            </p>
          ) : null}
        </section>
      ) : null}

      {goals.currentStreak > 0 || goals.longestStreak > 0 ? (
        <section className="goals-section goals-streaks" aria-label="Streaks">
          <p>
            <strong>{goals.currentStreak}</strong> day streak
          </p>
          <p>
            <strong>{goals.longestStreak}</strong> best
          </p>
        </section>
      ) : null}

      <section className="goals-section" aria-label="This Week">
        <h3 className="goals-section__title">This Week</h3>
        <div className="goals-week">
          {week.map((d) => (
            <div key={d.day} className="goals-week__day" title={d.tooltip}>
              <div className={`goals-week__bar goals-week__bar--${d.kind}`} />
              <span className="goals-week__letter">{d.letter}</span>
            </div>
          ))}
        </div>
      </section>

      <section className="goals-section" aria-label="This Year">
        <h3 className="goals-section__title">This Year</h3>
        <YearHeatMap history={goals.history} today={goals.today} />
      </section>

      <section className="goals-section" aria-label="Writing Sprint">
        <h3 className="goals-section__title">Writing Sprint</h3>
        {goals.sprintActive ? (
          <>
            <p className="goals-figure">
              <span className="goals-figure__value">{clockText(goals.sprintRemaining)}</span>{' '}
              <span>{goals.sprintWords.toLocaleString()} words</span>
            </p>
            <Progress value={goals.sprintElapsed} max={sprintSeconds} />
            <div className="goals-buttons">
              <button
                type="button"
                className="button"
                onClick={() => {
                  (goals.sprintPaused ? resumeSprint() : pauseSprint()).catch(report('Sprint'));
                }}
              >
                {goals.sprintPaused ? 'Resume' : 'Pause'}
              </button>
              <button
                type="button"
                className="button"
                onClick={() => {
                  stopSprint().catch(report('Stop sprint'));
                }}
              >
                Stop
              </button>
            </div>
          </>
        ) : (
          <div className="goals-buttons">
            <button
              type="button"
              className="button button--primary"
              onClick={() => {
                startSprint().catch(report('Start sprint'));
              }}
            >
              Start Sprint
            </button>
            <span className="goals-note">{goals.sprintDuration} min</span>
          </div>
        )}
      </section>

      <section className="goals-section" aria-label="Goal Settings">
        <button
          type="button"
          className="goals-section__toggle"
          aria-expanded={settingsOpen}
          onClick={() => {
            setSettingsOpen(!settingsOpen);
          }}
        >
          Goal Settings
        </button>
        {settingsOpen ? (
          <div className="goals-settings">
            <NumberField
              key={`project-${goals.projectGoal}`}
              label="Project word count goal"
              placeholder="e.g. 80000"
              value={goals.projectGoal}
              onApply={(v) => void setProjectGoal(v).catch(report('Project goal'))}
            />
            <label className="goals-field">
              <span>Deadline</span>
              <input
                type="date"
                value={goals.projectDeadline ?? ''}
                onChange={(e) => {
                  setProjectDeadline(e.target.value || null).catch(report('Deadline'));
                }}
              />
            </label>
            <NumberField
              key={`daily-${goals.dailyGoal}`}
              label="Daily session goal (words)"
              placeholder="e.g. 1000"
              value={goals.dailyGoal}
              onApply={(v) => void setDailyGoal(v).catch(report('Daily goal'))}
            />
            <NumberField
              key={`sprint-${goals.sprintDuration}`}
              label="Sprint duration (minutes)"
              placeholder="25"
              min={1}
              max={120}
              value={goals.sprintDuration}
              onApply={(v) => void setSprintDuration(v).catch(report('Sprint duration'))}
            />
          </div>
        ) : null}
      </section>
    </div>
  );
}
