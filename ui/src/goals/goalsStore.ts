import { create } from 'zustand';
import { listen } from '../bridge';
import { getGoalsState, type GoalDay, type GoalsState } from '../bridge/goals';

export const initialGoals: GoalsState = {
  projectGoal: 0,
  projectDeadline: null,
  dailyGoal: 0,
  history: {},
  currentStreak: 0,
  longestStreak: 0,
  sprintDuration: 25,
  sessionActive: false,
  sessionDate: null,
  sessionStartWordCount: null,
  sprintActive: false,
  sprintPaused: false,
  sprintStartWordCount: 0,
  sprintElapsed: 0,
  sprintRemaining: 25 * 60,
  sprintWords: 0,
  dirty: false,
  today: '',
  todayWords: 0,
  todayMet: false,
  manuscriptTotal: 0,
  manuscriptType: 'Flash Fiction',
  recommendedDaily: 0,
};

/** The core's goals as the page mirrors them. */
export const useGoalsStore = create<GoalsState>()(() => ({ ...initialGoals }));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const num = (value: unknown, fallback = 0): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
const bool = (value: unknown): boolean => value === true;
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function readHistory(value: unknown): Record<string, GoalDay> {
  const out: Record<string, GoalDay> = {};
  if (!isObject(value)) return out;
  for (const [day, entry] of Object.entries(value)) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(day) || !isObject(entry)) continue;
    out[day] = { wordsWritten: num(entry.wordsWritten), goalMet: bool(entry.goalMet) };
  }
  return out;
}

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readGoalsPayload(payload: unknown): GoalsState | null {
  if (!isObject(payload) || typeof payload.today !== 'string') return null;
  return {
    projectGoal: num(payload.projectGoal),
    projectDeadline: textOrNull(payload.projectDeadline),
    dailyGoal: num(payload.dailyGoal),
    history: readHistory(payload.history),
    currentStreak: num(payload.currentStreak),
    longestStreak: num(payload.longestStreak),
    sprintDuration: num(payload.sprintDuration, 25),
    sessionActive: bool(payload.sessionActive),
    sessionDate: textOrNull(payload.sessionDate),
    sessionStartWordCount:
      typeof payload.sessionStartWordCount === 'number' ? payload.sessionStartWordCount : null,
    sprintActive: bool(payload.sprintActive),
    sprintPaused: bool(payload.sprintPaused),
    sprintStartWordCount: num(payload.sprintStartWordCount),
    sprintElapsed: num(payload.sprintElapsed),
    sprintRemaining: num(payload.sprintRemaining),
    sprintWords: num(payload.sprintWords),
    dirty: bool(payload.dirty),
    today: payload.today,
    todayWords: num(payload.todayWords),
    todayMet: bool(payload.todayMet),
    manuscriptTotal: num(payload.manuscriptTotal),
    manuscriptType: typeof payload.manuscriptType === 'string' ? payload.manuscriptType : '',
    recommendedDaily: num(payload.recommendedDaily),
  };
}

export function receiveGoalsState(payload: unknown): void {
  const next = readGoalsPayload(payload);
  if (next) useGoalsStore.setState(next);
}

export function installGoalsMirror(): () => void {
  return listen('goalsStore.changed', receiveGoalsState);
}

export async function loadGoalsState(): Promise<void> {
  receiveGoalsState(await getGoalsState());
}
