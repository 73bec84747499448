import { invoke } from './index';

export type { GoalDay, GoalsState } from './types';

export const getGoalsState = () => invoke('goalsStore.getState', {});

/** Null or a negative number clears the goal. */
export const setProjectGoal = (words: number | null) =>
  invoke('goalsStore.setProjectGoal', words === null ? {} : { words });
export const setDailyGoal = (words: number | null) =>
  invoke('goalsStore.setDailyGoal', words === null ? {} : { words });
/** "YYYY-MM-DD", or null to clear it. */
export const setProjectDeadline = (date: string | null) =>
  invoke('goalsStore.setProjectDeadline', date ? { date } : {});
/** Clamped to 1–120 by the core; null gives the default. */
export const setSprintDuration = (minutes: number | null) =>
  invoke('goalsStore.setSprintDuration', minutes === null ? {} : { minutes });
export const startSprint = () => invoke('goalsStore.startSprint', {});
export const pauseSprint = () => invoke('goalsStore.pauseSprint', {});
export const resumeSprint = () => invoke('goalsStore.resumeSprint', {});
export const stopSprint = () => invoke('goalsStore.stopSprint', {});
