// The notebook as an author uses it: a note with a tag, two research files (a PDF the command
// line exported, a web page whose script would set a flag), everything found again after
// closing and reopening, and the web page shown as its words without running.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot, folioforgeBin } from '../lib/server.mjs';

const run = promisify(execFile);
const screenshots = path.resolve(e2eRoot, '../build/screenshots/people');

describe('the notebook', () => {
  let author;
  let home;
  let page;
  const book = () => path.join(home, 'harbour-notes');
  const research = () => path.join(home, 'research');

  async function openNotebook() {
    await page.getByRole('button', { name: 'Notebook' }).first().click();
    await page.getByRole('button', { name: 'All Notes' }).waitFor({ timeout: 10000 });
  }

  async function attach(fileName) {
    await page.getByRole('button', { name: 'Attach Research File' }).click();
    const picker = page.getByRole('dialog', { name: 'Add Research File' });
    await picker.waitFor({ timeout: 10000 });
    const folder = picker.getByRole('textbox', { name: 'Folder' });
    await folder.fill(research());
    await folder.press('Enter');
    await waitFor(
      async () =>
        (await picker.getByRole('list', { name: 'Contents' }).textContent()).includes(fileName),
      {
        what: `${fileName} in the picker`,
      },
    ).catch(async (error) => {
      await page.screenshot({ path: path.join(screenshots, 'notebook-picker-failure.png') });
      throw error;
    });
    await picker.getByRole('button', { name: new RegExp(fileName.replace('.', '\\.')) }).click();
    await picker.getByRole('button', { name: 'Choose File' }).click();
    await picker.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: new RegExp(fileName.replace('.', '\\.')) }).waitFor();
  }

  before(async () => {
    author = await startAuthor({
      prefix: 'folioforge-e2e-notebook-',
      settings: (dir) => ({ lastProjectDirectory: dir, browseRoots: [dir] }),
      project: 'Harbour Notes',
    });
    ({ home, page } = author);
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
    await mkdir(research(), { recursive: true });
    await mkdir(screenshots, { recursive: true });
    await writeFile(
      path.join(research(), 'page.html'),
      '<html><head><script>window.__notebookFlag = 1;</script></head>' +
        '<body><p onclick="window.__notebookFlag = 2">Tide tables for the harbour</p>' +
        '<img src="x" onerror="window.__notebookFlag = 3"></body></html>',
    );
  });

  after(async () => {
    await author?.close();
  });

  test('a note with a tag and two research files survives closing and reopening', async () => {
    // The book itself, exported by the command line, is the PDF to file.
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.type('The harbour lights came on one by one.');
    await page.keyboard.press('Control+s');
    await waitFor(async () => (await page.getByText('Saved', { exact: false }).count()) > 0, {
      what: 'the save',
      timeoutMs: 15000,
    });
    await run(folioforgeBin, [
      'export',
      book(),
      '--format',
      'pdf',
      '--output',
      path.join(research(), 'book.pdf'),
    ]);

    await openNotebook();
    await page.getByRole('button', { name: 'New Note', exact: true }).click();
    const title = page.getByRole('textbox', { name: 'Note title' });
    await title.fill('Harbour research');
    await title.press('Tab');
    await page.locator('.note-editor .ProseMirror').click();
    await page.keyboard.type('Check the tide before the storm scene.');
    const tag = page.getByRole('textbox', { name: 'Add tag' });
    await tag.fill('setting');
    await tag.press('Enter');
    await page.getByRole('button', { name: 'setting' }).first().waitFor();

    await attach('book.pdf');
    await attach('page.html');

    // The PDF is drawn into canvases.
    await page.getByRole('button', { name: /book\.pdf/ }).click();
    await page.locator('canvas.attachment-pdf__page').first().waitFor({ timeout: 20000 });
    await waitFor(async () => (await title.inputValue()) === 'book.pdf', {
      what: 'the PDF item open',
    });
    await page.screenshot({ path: path.join(screenshots, 'notebook-pdf-dark.png') });
    const theme = await page.evaluate(() => document.documentElement.dataset.theme);
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'light';
    });
    // Colours ease between themes.
    await page.waitForTimeout(400);
    await page.screenshot({ path: path.join(screenshots, 'notebook-pdf-light.png') });
    await page.evaluate((previous) => {
      document.documentElement.dataset.theme = previous;
    }, theme);

    // The web page is its words: nothing of it ran.
    await page.getByRole('button', { name: /page\.html/ }).click();
    const shown = page.getByTestId('attachment-text');
    await shown.waitFor({ timeout: 10000 });
    assert.equal((await shown.textContent()).trim(), 'Tide tables for the harbour');
    await shown.click();
    assert.equal(await page.evaluate(() => window.__notebookFlag), undefined);
    assert.equal(await shown.locator('script, style, [onclick], [onerror]').count(), 0);

    // Close with the note's last keystrokes pending, reopen from the recent list.
    await page.getByRole('button', { name: 'Harbour research' }).click();
    await page.locator('.note-editor .ProseMirror').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Soon.');
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 15000 });
    await page
      .getByRole('button', { name: /Harbour Notes/ })
      .first()
      .click();
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
    await openNotebook();
    for (const name of ['Harbour research', 'book.pdf', 'page.html']) {
      await page.getByRole('button', { name: new RegExp(name.replace('.', '\\.')) }).waitFor();
    }
    await page.getByRole('button', { name: 'Harbour research' }).click();
    await waitFor(
      async () =>
        (await page.locator('.note-editor .ProseMirror').textContent()).includes(
          'Check the tide before the storm scene. Soon.',
        ),
      { what: 'the note text after reopening' },
    );
    await page.getByText('setting', { exact: true }).first().waitFor();

    // Where the files lie.
    const notes = await readdir(path.join(book(), 'knowledge/notebook'));
    assert.equal(notes.length, 3);
    const stored = await readdir(path.join(book(), 'assets/research'));
    assert.equal(stored.length, 2);
    assert.ok(
      stored.every((name) => /^\d+-(book\.pdf|page\.html)$/.test(name)),
      stored.join(),
    );
    const pdf = stored.find((name) => name.endsWith('book.pdf'));
    assert.deepEqual(
      await readFile(path.join(book(), 'assets/research', pdf)),
      await readFile(path.join(research(), 'book.pdf')),
    );
  });

  test('"Add to Notebook" files the selected words as a task in a new note', async () => {
    await page.getByRole('button', { name: 'Manuscript' }).first().click();
    await page.locator('.note-editor').waitFor({ state: 'detached' });
    await waitFor(
      async () =>
        ((await page.locator('.editor-area .ProseMirror').first().textContent()) ?? '').includes(
          'harbour',
        ),
      { what: 'the scene in the editor' },
    );
    // The manuscript drawer slides in with the view: let the layout settle before aiming.
    await page.waitForTimeout(500);
    const box = await page.evaluate(() => {
      const paragraph = document.querySelector('.editor-area .ProseMirror p');
      // The word's own text node: a spelling mark ("harbour" is British) wraps it in a span.
      const walker = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
      let text = walker.nextNode();
      while (text && !text.textContent.includes('harbour')) text = walker.nextNode();
      const start = text.textContent.indexOf('harbour');
      const range = document.createRange();
      range.setStart(text, start);
      range.setEnd(text, start + 'harbour'.length);
      const r = range.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.dblclick(box.x, box.y);
    await waitFor(
      async () => (await page.evaluate(() => window.getSelection().toString())) === 'harbour',
      { what: 'the word selected' },
    );
    await page.mouse.click(box.x, box.y, { button: 'right' });
    await page.screenshot({ path: path.join(screenshots, 'notebook-context-menu.png') });
    await page.getByRole('menuitem', { name: 'Add to Notebook' }).click({ timeout: 10000 });
    const dialog = page.getByRole('dialog', { name: 'Add to Notebook' });
    await dialog.waitFor({ timeout: 10000 });
    await dialog.getByText('harbour', { exact: true }).waitFor();
    await dialog.getByText('Existing Note').waitFor();
    await dialog.getByLabel('New Note').check();
    await dialog.getByRole('textbox', { name: 'Note title' }).fill('Errands');
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('Task added to Notebook').waitFor();
    await page.getByRole('button', { name: 'View', exact: true }).click();
    await page.getByRole('textbox', { name: 'Note title' }).waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Note title' }).inputValue(), 'Errands');
    const task = page.locator('.note-editor ul[data-type="taskList"] li');
    await task.first().waitFor({ timeout: 10000 });
    assert.equal((await task.first().locator('p').textContent()).trim(), 'harbour');
    assert.equal(await task.first().getAttribute('data-checked'), 'false');
  });
});
