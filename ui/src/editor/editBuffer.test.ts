import { Schema, type Node as PMNode } from '@tiptap/pm/model';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { EditBuffer, type EditSink, type EditTarget } from './editBuffer';
import { flushPendingEdits, registerEditBuffer } from './flush';

const schema = new Schema({
  nodes: { doc: { content: 'text*' }, text: {} },
});
const doc = (text: string): PMNode => schema.node('doc', null, text ? [schema.text(text)] : []);
const scene = (id: string): EditTarget => ({ kind: 'scene', id });

function recordingSink() {
  const content: [string, string, number][] = [];
  const carets: [string, number][] = [];
  let fail = false;
  const sink: EditSink = {
    sendContent: (target, html, words) => {
      if (fail) return Promise.reject(new Error('offline'));
      content.push([target.id, html, words]);
      return Promise.resolve();
    },
    sendCaret: (id, position) => {
      carets.push([id, position]);
      return Promise.resolve();
    },
  };
  return { sink, content, carets, setFail: (value: boolean) => (fail = value) };
}

const write = (d: PMNode) => ({ content: d.textContent, wordCount: d.textContent.length });

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('content writes', () => {
  test('one second of steady typing makes about five writes, the last with the last key', async () => {
    const { sink, content } = recordingSink();
    const buffer = new EditBuffer(sink, write);
    let text = '';
    for (let ms = 0; ms < 1000; ms += 50) {
      text += 'a';
      buffer.noteChange(scene('s1'), doc(text));
      await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(200);
    expect(content.length).toBeGreaterThanOrEqual(5);
    expect(content.length).toBeLessThanOrEqual(6);
    expect(content.at(-1)).toEqual(['s1', text, text.length]);
  });

  test('a flush sends the buffered text at once, even 50 ms after the last key', async () => {
    const { sink, content } = recordingSink();
    const buffer = new EditBuffer(sink, write);
    const unregister = registerEditBuffer(buffer);
    buffer.noteChange(scene('s1'), doc('typed'));
    await vi.advanceTimersByTimeAsync(50);
    await flushPendingEdits();
    expect(content).toEqual([['s1', 'typed', 5]]);
    await vi.advanceTimersByTimeAsync(500);
    expect(content).toHaveLength(1); // nothing is sent twice
    unregister();
  });

  test('a change for another scene sends the previous one first', async () => {
    const { sink, content } = recordingSink();
    const buffer = new EditBuffer(sink, write);
    buffer.noteChange(scene('s1'), doc('one'));
    buffer.noteChange(scene('s2'), doc('two'));
    await vi.advanceTimersByTimeAsync(200);
    expect(content.map((c) => c[0])).toEqual(['s1', 's2']);
  });

  test('a failed send keeps the text and the flush reports it', async () => {
    const { sink, content, setFail } = recordingSink();
    const buffer = new EditBuffer(sink, write, () => undefined);
    const unregister = registerEditBuffer(buffer);
    setFail(true);
    buffer.noteChange(scene('s1'), doc('keep me'));
    await expect(flushPendingEdits()).rejects.toThrow('offline');
    expect(buffer.hasPendingContent()).toBe(true);
    setFail(false);
    await flushPendingEdits();
    expect(content).toEqual([['s1', 'keep me', 7]]);
    unregister();
  });
});

describe('caret memory', () => {
  test('the caret is written 2000 ms after it last moved', async () => {
    const { sink, carets } = recordingSink();
    const buffer = new EditBuffer(sink, write);
    buffer.noteCaret('s1', 3);
    await vi.advanceTimersByTimeAsync(1500);
    buffer.noteCaret('s1', 7);
    await vi.advanceTimersByTimeAsync(1999);
    expect(carets).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(carets).toEqual([['s1', 7]]);
  });

  test('closing within two seconds still stores the last caret', async () => {
    const { sink, carets } = recordingSink();
    const buffer = new EditBuffer(sink, write);
    const unregister = registerEditBuffer(buffer);
    buffer.noteCaret('s1', 12);
    await vi.advanceTimersByTimeAsync(300);
    await flushPendingEdits();
    expect(carets).toEqual([['s1', 12]]);
    unregister();
  });

  test('a pending caret of another scene is written first', () => {
    const { sink, carets } = recordingSink();
    const buffer = new EditBuffer(sink, write);
    buffer.noteCaret('s1', 4);
    buffer.noteCaret('s2', 9);
    expect(carets).toEqual([['s1', 4]]);
  });
});
