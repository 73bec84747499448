import type { Node as PMNode } from '@tiptap/pm/model';

export type EditKind = 'scene' | 'section' | 'note';

export interface EditTarget {
  kind: EditKind;
  id: string;
}

/** Where buffered edits go: the manuscript store in the core. */
export interface EditSink {
  sendContent(target: EditTarget, content: string, wordCount: number): Promise<void>;
  sendCaret(sceneId: string, position: number): Promise<void>;
}

export interface Written {
  content: string;
  wordCount: number;
}

export const CONTENT_DELAY_MS = 200;
export const CARET_DELAY_MS = 2000;

interface PendingContent {
  target: EditTarget;
  doc: PMNode;
}

/**
 * One editor's unsent work. The document is kept as it is and serialised only when it is
 * sent, so typing costs nothing per keystroke: content goes out at most every 200 ms, the
 * caret 2000 ms after it last moved.
 */
export class EditBuffer {
  private content: PendingContent | null = null;
  private contentTimer: ReturnType<typeof setTimeout> | null = null;
  private caret: { sceneId: string; position: number } | null = null;
  private caretTimer: ReturnType<typeof setTimeout> | null = null;
  private sending: Promise<void> = Promise.resolve();

  constructor(
    private readonly sink: EditSink,
    private readonly write: (doc: PMNode) => Written,
    private readonly onError: (error: unknown) => void = (error) => {
      console.error('[editor] Saving the text into the manuscript failed:', error);
    },
  ) {}

  /** A newer document replaces the buffered one; the first after a send starts the timer. */
  noteChange(target: EditTarget, doc: PMNode): void {
    if (this.content && !sameTarget(this.content.target, target)) void this.flushContent();
    this.content = { target, doc };
    if (this.contentTimer === null) {
      this.contentTimer = setTimeout(() => {
        this.contentTimer = null;
        this.flushContent().catch(this.onError);
      }, CONTENT_DELAY_MS);
    }
  }

  noteCaret(sceneId: string, position: number): void {
    if (this.caret && this.caret.sceneId !== sceneId) this.flushCaret().catch(this.onError);
    this.caret = { sceneId, position };
    if (this.caretTimer !== null) clearTimeout(this.caretTimer);
    this.caretTimer = setTimeout(() => {
      this.caretTimer = null;
      this.flushCaret().catch(this.onError);
    }, CARET_DELAY_MS);
  }

  hasPendingContent(): boolean {
    return this.content !== null;
  }

  /** Sends buffered content now. A failed send keeps it buffered unless newer text came. */
  flushContent(): Promise<void> {
    if (this.contentTimer !== null) {
      clearTimeout(this.contentTimer);
      this.contentTimer = null;
    }
    const pending = this.content;
    if (!pending) return this.sending;
    this.content = null;
    const { content, wordCount } = this.write(pending.doc);
    // Sends leave in order, so an older text never lands after a newer one.
    const send = this.sending.then(() =>
      this.sink.sendContent(pending.target, content, wordCount).catch((error: unknown) => {
        if (this.content === null) this.content = pending;
        throw error;
      }),
    );
    this.sending = send.catch(() => undefined);
    return send;
  }

  flushCaret(): Promise<void> {
    if (this.caretTimer !== null) {
      clearTimeout(this.caretTimer);
      this.caretTimer = null;
    }
    const pending = this.caret;
    if (!pending) return Promise.resolve();
    this.caret = null;
    return this.sink.sendCaret(pending.sceneId, pending.position);
  }

  async flush(): Promise<void> {
    await Promise.all([this.flushContent(), this.flushCaret()]);
  }
}

function sameTarget(a: EditTarget, b: EditTarget): boolean {
  return a.kind === b.kind && a.id === b.id;
}
