import { create } from 'zustand';
import { listen } from '../bridge';
import * as api from '../bridge/proofread';
import type {
  ProofreadFinding,
  ProofreadSeverity,
  ProofreadState,
  SpellingMark,
} from '../bridge/types';

export type { ProofreadFinding, ProofreadState, SpellingMark } from '../bridge/types';

export const EMPTY_PROOFREAD: ProofreadState = {
  sceneId: null,
  panelOpen: false,
  spellingIssues: [],
  grammarIssues: [],
  styleIssues: [],
  styleHasResult: false,
  grammarAnalyzing: false,
  styleAnalyzing: false,
  grammarLastAnalyzedAt: null,
  styleLastAnalyzedAt: null,
  styleError: null,
  allIssues: [],
  dismissedIds: [],
  ignoredRules: [],
  appliedFixIds: [],
  disabledCategories: [],
};

/** The core's proofreading store as the page mirrors it. */
export const useProofreadStore = create<ProofreadState>()(() => EMPTY_PROOFREAD);

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
const numberOrNull = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;
const stringOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

const SEVERITIES: readonly ProofreadSeverity[] = ['error', 'warning', 'suggestion'];

function readFinding(value: unknown): ProofreadFinding | null {
  if (!isObject(value) || typeof value.id !== 'string' || typeof value.span !== 'string') {
    return null;
  }
  const layer = value.layer;
  if (layer !== 'spelling' && layer !== 'grammar' && layer !== 'style') return null;
  const severity = SEVERITIES.find((s) => s === value.severity) ?? 'suggestion';
  const range = isObject(value.blockRange) ? value.blockRange : null;
  const blockRange =
    range &&
    typeof range.block === 'number' &&
    typeof range.start === 'number' &&
    typeof range.end === 'number'
      ? { block: range.block, start: range.start, end: range.end }
      : null;
  return {
    id: value.id,
    layer,
    category: typeof value.category === 'string' ? value.category : '',
    severity,
    message: typeof value.message === 'string' ? value.message : '',
    details: stringOrNull(value.details),
    span: value.span,
    rangeStart: numberOrNull(value.rangeStart),
    rangeEnd: numberOrNull(value.rangeEnd),
    blockRange,
    replacement: stringOrNull(value.replacement),
    replacements: strings(value.replacements),
    rule: typeof value.rule === 'string' ? value.rule : '',
    confidence: numberOrNull(value.confidence) ?? 0.5,
  };
}

const findings = (value: unknown): ProofreadFinding[] =>
  Array.isArray(value)
    ? value.map(readFinding).filter((f): f is ProofreadFinding => f !== null)
    : [];

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readProofreadPayload(payload: unknown): ProofreadState | null {
  if (!isObject(payload)) return null;
  return {
    sceneId: stringOrNull(payload.sceneId),
    panelOpen: payload.panelOpen === true,
    spellingIssues: findings(payload.spellingIssues),
    grammarIssues: findings(payload.grammarIssues),
    styleIssues: findings(payload.styleIssues),
    styleHasResult: payload.styleHasResult === true,
    grammarAnalyzing: payload.grammarAnalyzing === true,
    styleAnalyzing: payload.styleAnalyzing === true,
    grammarLastAnalyzedAt: numberOrNull(payload.grammarLastAnalyzedAt),
    styleLastAnalyzedAt: numberOrNull(payload.styleLastAnalyzedAt),
    styleError: stringOrNull(payload.styleError),
    allIssues: findings(payload.allIssues),
    dismissedIds: strings(payload.dismissedIds),
    ignoredRules: strings(payload.ignoredRules),
    appliedFixIds: strings(payload.appliedFixIds),
    disabledCategories: strings(payload.disabledCategories),
  };
}

export function receiveProofreadState(payload: unknown): void {
  const next = readProofreadPayload(payload);
  if (next) useProofreadStore.setState(next);
}

export function installProofreadMirror(): () => void {
  return listen('proofreadStore.changed', receiveProofreadState);
}

const report = (what: string) => (error: unknown) => {
  console.error(`[proofread] ${what} failed:`, error);
};

const run = (what: string, call: Promise<unknown>): Promise<void> =>
  call.then(receiveProofreadState, report(what));

export const loadProofreadState = () => run('getState', api.getProofreadState());
export const openProofreadScene = (sceneId: string | null) =>
  run('openScene', api.openProofreadScene(sceneId));
export const setProofreadPanelOpen = (open: boolean) =>
  run('setPanelOpen', api.setProofreadPanelOpen(open));
export const proofreadSceneBecameDirty = () =>
  run('sceneBecameDirty', api.proofreadSceneBecameDirty());
export const runGrammar = (sceneId: string, blocks: string[]) =>
  run('runGrammar', api.runGrammar(sceneId, blocks));
export const dismissFinding = (id: string) => run('dismiss', api.dismissFinding(id));
export const ignoreRule = (rule: string) => run('ignoreRule', api.ignoreProofreadRule(rule));
export const markFixesApplied = (ids: string[]) => run('markApplied', api.markFixesApplied(ids));
export const setProofreadDisabledCategories = (categories: string[]) =>
  run('setProofreadDisabledCategories', api.setProofreadDisabledCategories(categories));

/** Where the spell checker hands its marks for the open scene to the panel. */
export const setSpellingIssues = (sceneId: string, marks: SpellingMark[]) =>
  run('setSpellingIssues', api.setSpellingIssues(sceneId, marks));

/** Where the style layer hands its raw findings for a scene to the panel. */
export const setStyleIssues = (sceneId: string, issues: unknown) =>
  run('setStyleIssues', api.setStyleIssues(sceneId, issues));
