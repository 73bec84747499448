import { Editor } from '@tiptap/core';
import { afterEach, expect, test } from 'vitest';
import { contentExtensions } from './schema';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function press(target: Editor, init: KeyboardEventInit): void {
  target.view.dom.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init }));
}

// Mod+Shift+R belongs to the rewrite panel, so the editor must let it pass.
test.each([
  [{ key: 'r', code: 'KeyR', keyCode: 82, ctrlKey: true, altKey: true }, 'right'],
  [{ key: 'R', code: 'KeyR', keyCode: 82, ctrlKey: true, shiftKey: true }, 'left'],
])('keys %j leave the paragraph aligned %s', (init, align) => {
  editor = new Editor({
    extensions: contentExtensions(),
    content: '<p style="text-align: left">Text</p>',
  });
  editor.commands.setTextSelection(2);
  press(editor, init);
  expect(editor.getHTML()).toContain(`text-align: ${align}`);
});
