import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Slice } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { Mapping } from '@tiptap/pm/transform';
import { create } from 'zustand';
import { listen } from '../bridge';
import {
  acceptEveryLineEdit,
  acceptLineEditAt,
  applyRewriteResult,
  cancelRewrites,
  dismissLineEditAt,
  estimateRewrite,
  getRewriteState,
  locatePassage,
  redoRewriteStep,
  setSkipCostConfirm,
  startRewrite,
  undoRewriteStep,
  type RewriteTarget,
} from '../bridge/rewrite';
import { errorMessage } from '../bridge/errors';
import type {
  MicroEdit,
  RewriteEstimate,
  RewriteOperation,
  RewriteSceneChange,
  RewriteStoreState,
} from '../bridge/types';
import { applyCoreContent, holdContentReloads } from '../editor/coreContent';
import { flushPendingEdits } from '../editor/flush';
import { useEditorHandle } from '../editor/handle';
import { parseContent } from '../editor/schema/load';
import { writeContentHtml } from '../editor/schema/writeHtml';
import { showToast } from '../stores/toastStore';

/** Each operation's label, as the confirmation and the outdated note name it. */
export const OPERATION_LABELS: Record<RewriteOperation, string> = {
  rewrite: 'Rewrite',
  lineEdit: 'Line Edit',
  expansion: 'Expand',
  dialogue: 'Dialogue',
};

export const RUNNING_TEXT: Record<RewriteOperation, string> = {
  rewrite: 'Rewriting scene…',
  lineEdit: 'Running line edit…',
  expansion: 'Expanding scene…',
  dialogue: 'Analyzing dialogue…',
};

export const MODES: readonly { value: string; label: string }[] = [
  { value: 'meaning_preserving', label: 'Meaning-Preserving' },
  { value: 'continuity_preserving', label: 'Continuity-Preserving' },
  { value: 'suggestions', label: 'Suggestions Only' },
];

export const DIMENSIONS: readonly { value: string; label: string }[] = [
  { value: 'voice', label: 'Voice' },
  { value: 'tone', label: 'Tone' },
  { value: 'diction', label: 'Diction' },
  { value: 'syntax', label: 'Syntax' },
  { value: 'figurative_language', label: 'Figurative' },
  { value: 'structural_style', label: 'Structure' },
];

export const USAGE_TEXT =
  'This action will use AI tokens, which may incur costs based on your API provider.';

/** An action waiting for the author's Continue, with what it is expected to cost. */
export interface PendingConfirm {
  operation: RewriteOperation;
  estimate: RewriteEstimate | null;
  run: () => Promise<void>;
}

interface RewriteUi {
  state: RewriteStoreState | null;
  /** Text of the running requests as it streams in. */
  streamed: Partial<Record<RewriteOperation, string>>;
  confirm: PendingConfirm | null;
  /** A failure of the panel's own steps (apply, undo); the operations carry their own. */
  error: string | null;
  warning: string | null;
}

export const useRewriteStore = create<RewriteUi>()(() => ({
  state: null,
  streamed: {},
  confirm: null,
  error: null,
  warning: null,
}));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null;

/** A state from the core: it comes over the bridge, so its shape is checked first. */
const isRewriteState = (value: unknown): value is RewriteStoreState =>
  isObject(value) && isObject(value.operations) && Array.isArray(value.dimensions);

function receive(state: unknown): void {
  if (isRewriteState(state)) useRewriteStore.setState({ state });
}

export function installRewriteMirror(): () => void {
  const offState = listen('rewriteStore.changed', receive);
  const offText = listen('rewriteStore.progress', (progress) => {
    useRewriteStore.setState((s) => ({
      streamed: { ...s.streamed, [progress.operation]: progress.text },
    }));
  });
  return () => {
    offState();
    offText();
  };
}

export async function loadRewriteState(): Promise<void> {
  receive(await getRewriteState());
}

const mainEditor = (): Editor | null => {
  const editor = useEditorHandle.getState().editor;
  return editor && !editor.isDestroyed ? editor : null;
};

function fail(error: unknown): void {
  useRewriteStore.setState({ error: errorMessage(error) });
}

type Target = RewriteTarget;

/**
 * The edits made in the editor since a passage request was sent, so the passage's recorded
 * range can be followed to where that text is now. Only while the same editor stays open.
 */
interface PassageTracker {
  editor: Editor;
  sceneId: string;
  mapping: Mapping;
  stop: () => void;
}
const trackers = new Map<RewriteOperation, PassageTracker>();

export function trackPassage(operation: RewriteOperation, sceneId: string): void {
  trackers.get(operation)?.stop();
  trackers.delete(operation);
  const editor = mainEditor();
  if (!editor) return;
  const mapping = new Mapping();
  const onTransaction = ({ transaction }: { transaction: Transaction }) => {
    mapping.appendMapping(transaction.mapping);
  };
  editor.on('transaction', onTransaction);
  trackers.set(operation, {
    editor,
    sceneId,
    mapping,
    stop: () => editor.off('transaction', onTransaction),
  });
}

/** The recorded range followed through the edits since; none when that is not known. */
export function mappedRange(
  operation: RewriteOperation,
  sceneId: string,
  range: { from: number; to: number } | null,
): { mappedFrom: number; mappedTo: number } | null {
  const tracker = trackers.get(operation);
  if (!range || !tracker || tracker.sceneId !== sceneId || tracker.editor !== mainEditor())
    return null;
  const from = tracker.mapping.mapResult(range.from, 1);
  const to = tracker.mapping.mapResult(range.to, -1);
  if (from.deleted || to.deleted || to.pos < from.pos) return null;
  return { mappedFrom: from.pos, mappedTo: to.pos };
}

async function start(operation: RewriteOperation, target: Target): Promise<void> {
  if (target.selectionFrom !== undefined) trackPassage(operation, target.targetId);
  useRewriteStore.setState((s) => ({ streamed: { ...s.streamed, [operation]: '' }, error: null }));
  try {
    receive(await startRewrite(operation, target));
  } catch (error) {
    fail(error);
  } finally {
    useRewriteStore.setState((s) => ({ streamed: { ...s.streamed, [operation]: undefined } }));
  }
}

/**
 * Starts an operation after the usage confirmation (skipped when the project says so). The
 * editor's pending text goes first, so the request carries what is on screen.
 */
export async function requestOperation(operation: RewriteOperation, target: Target): Promise<void> {
  try {
    await flushPendingEdits();
    const run = () => start(operation, target);
    if (useRewriteStore.getState().state?.skipCostConfirm) {
      await run();
      return;
    }
    const estimate = await estimateRewrite(operation, target);
    useRewriteStore.setState({ confirm: { operation, estimate, run }, error: null });
  } catch (error) {
    fail(error);
  }
}

export async function confirmCostAndProceed(skipFuture: boolean): Promise<void> {
  const pending = useRewriteStore.getState().confirm;
  useRewriteStore.setState({ confirm: null });
  if (!pending) return;
  if (skipFuture) {
    try {
      receive(await setSkipCostConfirm(true));
    } catch (error) {
      console.error('[rewrite] Saving the confirmation choice failed:', errorMessage(error));
    }
  }
  await pending.run();
}

export function cancelCostConfirm(): void {
  useRewriteStore.setState({ confirm: null });
}

export async function cancelRewrite(): Promise<void> {
  try {
    receive(await cancelRewrites());
  } catch (error) {
    fail(error);
  }
}

/** Paragraphs at blank lines, single line breaks as line-break tags, text escaped. */
export function plainTextToHtml(text: string): string {
  return text
    .split(/\n{2,}/)
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .map(
      (p) =>
        `<p>${p.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\n/g, '<br>')}</p>`,
    )
    .join('');
}

/** The document's text blocks with their first position; an inline atom counts as one character. */
export function editorBlocks(doc: PMNode): { start: number; text: string }[] {
  const blocks: { start: number; text: string }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    blocks.push({ start: pos + 1, text: node.textBetween(0, node.content.size, '', '\ufffc') });
    return false;
  });
  return blocks;
}

/** The scene markup with `text` in place of the document range: paragraphs when it has any. */
export function markupWithPassage(editor: Editor, from: number, to: number, text: string): string {
  const tr = editor.state.tr;
  if (/\n\s*\n/.test(text)) {
    const blocks = parseContent(plainTextToHtml(text), editor.schema).content;
    tr.replaceRange(from, to, new Slice(blocks, 1, 1));
  } else {
    tr.insertText(text, from, to);
  }
  return writeContentHtml(tr.doc);
}

/**
 * A change the core made to the open scene reaches the editor as one step, which the editor's
 * own undo takes back at once; the core's echo of it does not reload the editor.
 */
function showInEditor(change: RewriteSceneChange, openSceneId: string | null): void {
  const editor = mainEditor();
  if (editor && change.html !== null && change.sceneId === openSceneId) {
    applyCoreContent(editor, change.html);
  }
  receive(change.state);
  if (change.warning) {
    useRewriteStore.setState({ warning: change.warning });
    showToast(change.warning);
  }
}

async function changeScene(
  openSceneId: string | null,
  call: () => Promise<RewriteSceneChange>,
): Promise<void> {
  const release = openSceneId ? holdContentReloads(openSceneId) : () => undefined;
  const editor = mainEditor();
  const wasEditable = editor?.isEditable ?? false;
  editor?.setEditable(false);
  useRewriteStore.setState({ error: null, warning: null });
  try {
    await flushPendingEdits();
    showInEditor(await call(), openSceneId);
  } catch (error) {
    fail(error);
  } finally {
    release();
    if (editor && !editor.isDestroyed && wasEditable) editor.setEditable(true);
  }
}

/** Applies the rewrite or expansion result of the open scene: a passage result only there. */
export async function applyResult(
  operation: 'rewrite' | 'expansion',
  sceneId: string,
  text: string,
  scoped: boolean,
): Promise<void> {
  await changeScene(sceneId, async () => {
    let editedSceneHtml: string | undefined;
    if (scoped) {
      const editor = mainEditor();
      if (!editor) throw new Error('Open the scene in the editor to apply this passage.');
      const blocks = editorBlocks(editor.state.doc);
      const recorded = useRewriteStore.getState().state?.operations[operation].result;
      const mapped = mappedRange(operation, sceneId, recorded?.selectionRange ?? null);
      const at = await locatePassage(operation, sceneId, blocks, mapped);
      editedSceneHtml = markupWithPassage(editor, at.from, at.to, text);
    }
    return applyRewriteResult(operation, sceneId, text, editedSceneHtml);
  });
}

/** What "Save to Notebook" files for a line-edit card: its kind, both sentences, its reason. */
export function lineEditNote(edit: MicroEdit): string {
  const kind = edit.type.trim();
  const head = kind ? `[Line Edit · ${kind}]` : '[Line Edit]';
  const why = edit.rationale.trim();
  return `${head} ${edit.originalSentence.trim()} → ${edit.editedSentence.trim()}${why ? ` (${why})` : ''}`;
}

export const acceptLineEdit = (sceneId: string, index: number) =>
  changeScene(sceneId, () => acceptLineEditAt(sceneId, index));

export const acceptAllLineEdits = (sceneId: string) =>
  changeScene(sceneId, () => acceptEveryLineEdit(sceneId));

export async function dismissLineEdit(sceneId: string, index: number): Promise<void> {
  try {
    receive(await dismissLineEditAt(sceneId, index));
  } catch (error) {
    fail(error);
  }
}

export const undoRewrite = (openSceneId: string | null) =>
  changeScene(openSceneId, () => undoRewriteStep());

export const redoRewrite = (openSceneId: string | null) =>
  changeScene(openSceneId, () => redoRewriteStep());

export async function simpleCall(call: () => Promise<RewriteStoreState>): Promise<void> {
  try {
    receive(await call());
  } catch (error) {
    fail(error);
  }
}
