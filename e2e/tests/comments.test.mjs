// Comments on passages as an author uses them: "Add Comment" on a selection, a note saved in
// the popover, the comment back after reopening, and deleted for good with its file.
import assert from 'node:assert/strict';
import { access, mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

describe('comments on passages', () => {
  let author;
  let home;
  let page;
  const book = () => path.join(home, 'margins');
  const commentsFile = () => path.join(book(), 'reference/comments.json');

  async function reopen() {
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 10000 });
    await page.getByRole('button', { name: /Margins/ }).first().click();
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
    await waitFor(async () => (await page.locator('.ProseMirror').first().textContent()).includes('lighthouse'), {
      what: 'the reopened scene',
    });
  }

  before(async () => {
    author = await startAuthor({ project: 'Margins' });
    ({ home, page } = author);
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('"Add Comment" on a selection, a note, "Save": the comment reaches the file', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.type('The lighthouse stood on the rock.');
    // Let the typed text reach the core before selecting in it.
    await page.waitForTimeout(500);
    const box = await page.evaluate(() => {
      const paragraph = document.querySelector('.ProseMirror p');
      const text = paragraph.firstChild;
      const start = text.textContent.indexOf('lighthouse');
      const range = document.createRange();
      range.setStart(text, start);
      range.setEnd(text, start + 'lighthouse'.length);
      const r = range.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.dblclick(box.x, box.y);
    await waitFor(async () => (await page.evaluate(() => window.getSelection().toString())) === 'lighthouse', {
      what: 'the word selected',
    });
    await page.mouse.click(box.x, box.y, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Add Comment' }).click();

    const popover = page.getByRole('dialog', { name: 'New Comment' });
    await popover.getByText('New Comment', { exact: true }).waitFor();
    await popover.getByText('⌘↵ to save').waitFor();
    const field = popover.getByPlaceholder('Add a note...');
    await page.keyboard.type('Check the year it was built.');
    assert.equal(await field.inputValue(), 'Check the year it was built.');
    await page.screenshot({ path: path.join(screenshots, 'comment-popover.png') });
    await popover.getByRole('button', { name: 'Save', exact: true }).click();
    await popover.waitFor({ state: 'detached' });

    assert.equal(await editor.locator('.comment-highlight').textContent(), 'lighthouse');
    // The status bar's count opens the list, with the passage and its note.
    await page.getByRole('button', { name: '1 comment' }).click();
    const list = page.getByRole('complementary', { name: 'Comments' });
    await list.getByText('lighthouse', { exact: true }).waitFor();
    await list.getByText('Check the year it was built.').waitFor();
    await page.screenshot({ path: path.join(screenshots, 'comment-list.png') });
    await page.getByRole('button', { name: '1 comment' }).click();
    await list.waitFor({ state: 'detached' });
    await waitFor(
      async () => {
        const text = await readFile(commentsFile(), 'utf8');
        return text.includes('Check the year it was built.') || text;
      },
      { timeoutMs: 15000, what: 'the saved comments file' },
    );
    const file = JSON.parse(await readFile(commentsFile(), 'utf8'));
    assert.equal(file.type, 'comments');
    const [records] = Object.values(file.scenes);
    assert.equal(records.length, 1);
    assert.equal(records[0].resolved, false);
  });

  test('after reopening, a click on the span opens "Comment" with the note', async () => {
    await reopen();
    await page.locator('.ProseMirror .comment-highlight').click();
    const popover = page.getByRole('dialog', { name: 'Comment' });
    await popover.getByText('Comment', { exact: true }).waitFor();
    assert.equal(await popover.getByPlaceholder('Add a note...').inputValue(), 'Check the year it was built.');
    // Resolved, the passage steps back; unresolved, it comes forward again.
    const span = page.locator('.ProseMirror .comment-highlight');
    await popover.getByTitle('Resolve').click();
    await popover.getByTitle('Unresolve').waitFor();
    await waitFor(async () => (await span.getAttribute('class')).includes('is-resolved'), {
      what: 'the resolved passage drawn paler',
    });
    await popover.getByTitle('Unresolve').click();
    await popover.getByTitle('Resolve').waitFor();
    await waitFor(async () => !(await span.getAttribute('class')).includes('is-resolved'), {
      what: 'the passage drawn as unresolved again',
    });
  });

  test('"Delete comment": gone after reopening, and so is reference/comments.json', async () => {
    const popover = page.getByRole('dialog', { name: 'Comment' });
    await popover.getByTitle('Delete comment').click();
    await popover.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.ProseMirror .comment-highlight').count(), 0);
    await page.getByRole('button', { name: '0 comments' }).waitFor();
    await waitFor(async () => !(await exists(commentsFile())), {
      timeoutMs: 15000,
      what: 'the comments file to be removed',
    });
    await reopen();
    assert.equal(await page.locator('.ProseMirror .comment-highlight').count(), 0);
    assert.equal(await exists(commentsFile()), false);
    assert.ok((await page.locator('.ProseMirror').first().textContent()).includes('The lighthouse stood on the rock.'));
  });
});
