// What an author does on a first day: create a book from the start screen, give it structure,
// write, let autosave keep it, reopen it, rearrange scenes, and use a snapshot.
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createProjectFromStartScreen, startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

async function sceneFiles(dir) {
  const names = await readdir(dir).catch(() => []);
  return names.filter((name) => name.endsWith('.md')).sort();
}

describe('an author writes a book', () => {
  let author;
  let home;
  let page;
  const book = () => path.join(home, 'the-long-night');

  before(async () => {
    author = await startAuthor();
    ({ home, page } = author);
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('creates a project from the start screen', async () => {
    await createProjectFromStartScreen(page, 'The Long Night');
    const files = await readdir(book());
    assert.ok(files.includes('project.json'));
  });

  test('types into the first scene and autosave writes the Markdown file', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await editor.click();
    await page.keyboard.type('The train was late. ');
    await page.keyboard.press('Control+b');
    await page.keyboard.type('Very');
    await page.keyboard.press('Control+b');
    await page.keyboard.type(' late.');
    const chapterDir = path.join(book(), 'content/body/chapter');
    await waitFor(
      async () => {
        const [file] = await sceneFiles(chapterDir);
        if (!file) return 'no scene file';
        const text = await readFile(path.join(chapterDir, file), 'utf8');
        return text.includes('The train was late. **Very** late.') || text;
      },
      { timeoutMs: 15000, what: 'the autosaved scene file' },
    );
    await waitFor(async () => (await page.getByTestId('save-status').textContent()).includes('Saved'), {
      what: 'the status to read Saved',
    });
    await page.screenshot({ path: path.join(screenshots, 'editor-dark.png') });
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'light';
    });
    await page.screenshot({ path: path.join(screenshots, 'editor-light.png') });
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'dark';
    });
  });

  test('reopens the project with the text where it was', async () => {
    await page.getByText('Jump to scene, chapter, character…').waitFor();
    // Close through the File menu of the in-page menu bar, then reopen from the recent list.
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 10000 });
    await page.getByRole('button', { name: /The Long Night/ }).first().click();
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await waitFor(async () => (await editor.textContent()).includes('The train was late. Very late.'), {
      what: 'the reopened text',
    });
  });

  test('adds a scene and a chapter, and reorders scenes by drag and drop', async () => {
    const chapterDir = path.join(book(), 'content/body/chapter');
    await page.getByRole('button', { name: /Add Scene/ }).click();
    const editor = page.locator('.ProseMirror').first();
    await waitFor(async () => (await editor.textContent()) === '', { what: 'the new empty scene' });
    await editor.click();
    await page.keyboard.type('Second scene text.');
    await waitFor(async () => (await sceneFiles(chapterDir)).length === 2, { timeoutMs: 15000, what: 'two scene files' });
    await waitFor(
      async () => (await readFile(path.join(chapterDir, '002--untitled.md'), 'utf8')).includes('Second scene text.'),
      { timeoutMs: 15000, what: 'the second scene on disk' },
    );

    // Drag "Scene 2" by its handle above "Scene 1".
    await page.getByText('Scene 2', { exact: true }).hover();
    const second = page.getByRole('button', { name: 'Move Scene 2' });
    const first = page.getByRole('button', { name: 'Move Scene 1' });
    const from = await second.boundingBox();
    const to = await first.boundingBox();
    const x = from.x + from.width / 2;
    await page.mouse.move(x, from.y + from.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 12; i += 1) {
      await page.mouse.move(x, from.y + from.height / 2 + ((to.y - from.y) * i) / 12);
    }
    await page.mouse.move(x, to.y + 2);
    await page.mouse.up();
    // Two untitled scenes trade the same name; one takes a suffix for the swap, so no file is
    // ever written over before its scene is safe under its new name.
    const numbered = async (prefix) => {
      const file = (await sceneFiles(chapterDir)).find((name) => name.startsWith(prefix));
      return file ? readFile(path.join(chapterDir, file), 'utf8') : '';
    };
    await waitFor(async () => (await numbered('001--')).includes('Second scene text.'), {
      timeoutMs: 15000,
      what: 'the renumbered files',
    });
    assert.equal((await sceneFiles(chapterDir)).length, 2);
    assert.ok((await numbered('002--')).includes('The train was late.'));

    await page.getByRole('button', { name: /Add Chapter/ }).click();
    await waitFor(async () => (await readdir(path.join(book(), 'content/body'))).length === 2, {
      timeoutMs: 15000,
      what: 'the new chapter folder',
    });
    await page.getByText('Chapter 1', { exact: true }).click();
  });

  test('takes a snapshot, changes the text and restores it', async () => {
    await page.getByRole('button', { name: 'Snapshot', exact: true }).click();
    await page.getByRole('button', { name: 'Take Snapshot' }).click();
    await page.locator('.snapshots__item').first().waitFor();
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' A new ending.');
    await page.locator('.snapshots__open').last().click();
    await page.getByText('+3 words').waitFor({ timeout: 10000 });
    await page.getByRole('button', { name: 'Restore' }).click();
    await waitFor(async () => !(await editor.textContent()).includes('A new ending.'), {
      what: 'the restored text',
    });
    await page.getByText('Before restore:', { exact: false }).first().waitFor();
    await page.screenshot({ path: path.join(screenshots, 'snapshots.png') });
  });

  test('keeps another scene beside the writing in the split view', async () => {
    await page.getByRole('button', { name: 'Split', exact: true }).click();
    const reference = page.getByRole('region', { name: 'Reference' });
    await reference.getByRole('button', { name: 'Scene 2' }).click();
    await reference.locator('.ProseMirror').waitFor();
    await waitFor(async () => (await reference.locator('.ProseMirror').textContent()).includes('The train was late.'), {
      what: 'the reference scene',
    });
    await page.screenshot({ path: path.join(screenshots, 'split-view.png') });
    await reference.getByRole('button', { name: 'Close reference' }).click();
  });
});
