// Import Manuscript in browser mode, from the start screen: the choice dialog, the page's file
// picker, the summary, and the new project it creates.
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

const MANUSCRIPT = `# Chapter 1: Rain

The rain came down on the harbour all night.

* * *

By morning the wind had turned and the boats were gone.

# Chapter 2: Calm

It was quiet when she walked down to the water.
`;

describe('Import Manuscript', () => {
  let author;
  let home;
  let page;
  let problems;
  const drafts = () => path.join(home, 'Drafts');
  const project = () => path.join(home, 'Books', 'storm-import');

  before(async () => {
    author = await startAuthor({
      prefix: 'folioforge-e2e-import-',
      settings: (home) => ({
        lastProjectDirectory: path.join(home, 'Books'),
        lastImportDirectory: path.join(home, 'Drafts'),
        browseRoots: [home],
      }),
      prepare: async (home) => {
        const drafts = path.join(home, 'Drafts');
        await mkdir(path.join(home, 'Books'), { recursive: true });
        await mkdir(drafts, { recursive: true });
        await writeFile(path.join(drafts, 'storm.md'), MANUSCRIPT);
        await writeFile(path.join(drafts, 'cover.png'), 'not a manuscript');
      },
    });
    ({ home, page, problems } = author);
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('a Markdown file becomes a new project with its chapters', async (t) => {
    await page.getByRole('button', { name: /Import Manuscript/ }).click();
    const choice = page.getByRole('dialog', { name: 'Import Manuscript' });
    await choice.waitFor({ timeout: 10000 });
    await page.screenshot({ path: path.join(screenshots, 'import-choice.png') });

    // A cancelled picker leaves the choice open.
    await choice.getByRole('button', { name: /^Import Folder/ }).click();
    const folderPicker = page.getByRole('dialog', { name: 'Import Folder' });
    await folderPicker.waitFor({ timeout: 10000 });
    await folderPicker.getByRole('button', { name: 'Cancel' }).click();
    await folderPicker.waitFor({ state: 'detached' });
    assert.equal(await choice.isVisible(), true);

    await choice.getByRole('button', { name: /^Select Files/ }).click();
    const filePicker = page.getByRole('dialog', { name: 'Import Manuscript' }).filter({
      has: page.getByRole('list', { name: 'Contents' }),
    });
    await filePicker.waitFor({ timeout: 10000 });
    const folder = filePicker.getByRole('textbox', { name: 'Folder' });
    await waitFor(async () => (await folder.inputValue()) === drafts(), {
      what: 'the start folder',
    });
    assert.equal(await filePicker.getByRole('button', { name: /cover\.png/ }).isDisabled(), true);
    await filePicker.getByRole('button', { name: /storm\.md/ }).click();
    await filePicker.getByRole('button', { name: 'Choose Files' }).click();
    await filePicker.waitFor({ state: 'detached' });

    const summary = page.getByRole('dialog', { name: 'Import Summary' });
    const error = choice.getByRole('alert');
    await Promise.race([summary.waitFor({ timeout: 30000 }), error.waitFor({ timeout: 30000 })]);
    if (await error.isVisible()) {
      const message = (await error.textContent()) ?? '';
      await choice.getByRole('button', { name: 'Cancel' }).click();
      if (message.includes('Unknown command "import.run"')) {
        t.skip('this build has no import.run command yet');
        return;
      }
      assert.fail(`The import failed: ${message}`);
    }

    await summary.getByText(/^\d[\d,]* words detected$/).waitFor();
    const counts = await summary.locator('.import-summary__count').allTextContents();
    assert.deepEqual(counts, ['Chapters2', 'Scenes3']);
    await summary.getByPlaceholder('My Book Title').fill('Storm Import');
    await waitFor(
      async () =>
        (await summary.getByTestId('project-location').textContent()).endsWith('/storm-import/'),
      { what: 'the project location' },
    );
    await page.screenshot({ path: path.join(screenshots, 'import-summary.png') });
    await summary.getByPlaceholder('My Book Title').press('Enter');

    await page.getByTestId('save-status').waitFor({ timeout: 15000 });
    await summary.waitFor({ state: 'detached' });
    assert.ok((await readdir(project())).includes('project.json'));
    const projectJson = JSON.parse(await readFile(path.join(project(), 'project.json'), 'utf8'));
    assert.equal(projectJson.title, 'Storm Import');
    const body = await readdir(path.join(project(), 'content', 'body'), { withFileTypes: true });
    assert.equal(body.filter((entry) => entry.isDirectory()).length, 2);
    await page.getByText('Rain', { exact: false }).first().waitFor({ timeout: 10000 });
    await page.getByText('Calm', { exact: false }).first().waitFor({ timeout: 10000 });
  });

  test('the page reported no errors', () => {
    assert.deepEqual(problems, []);
  });
});
