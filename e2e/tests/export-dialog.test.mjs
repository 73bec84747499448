// Export Book in browser mode: the content picker, the save dialog in the page, and the files
// the formats write.
import assert from 'node:assert/strict';
import { mkdir, open, readdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

async function firstBytes(file, count) {
  const handle = await open(file, 'r');
  try {
    const { buffer, bytesRead } = await handle.read(Buffer.alloc(count), 0, count, 0);
    return buffer.subarray(0, bytesRead).toString('latin1');
  } finally {
    await handle.close();
  }
}

describe('Export Book', () => {
  let author;
  let home;
  let page;
  let problems;
  const books = () => path.join(home, 'Books');

  before(async () => {
    author = await startAuthor({
      prefix: 'folioforge-e2e-export-',
      settings: (home) => ({ lastProjectDirectory: path.join(home, 'Books'), browseRoots: [home] }),
      prepare: (home) => mkdir(path.join(home, 'Books'), { recursive: true }),
      project: 'The Storm',
    });
    ({ home, page, problems } = author);
    await mkdir(screenshots, { recursive: true });

    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await editor.click();
    await page.keyboard.type('Rain came down on the harbour all night.');
  });

  after(async () => {
    await author?.close();
  });

  async function openExportDialog() {
    await page.keyboard.press('Control+Shift+E');
    const dialog = page.getByRole('dialog', { name: 'Export Book' });
    await dialog.waitFor({ timeout: 10000 });
    return dialog;
  }

  /** Saves under the suggested name in the page's save dialog, which starts in Books. */
  async function saveInPage(title, expectedName) {
    const picker = page.getByRole('dialog', { name: title });
    await picker.waitFor({ timeout: 10000 });
    const folder = picker.getByRole('textbox', { name: 'Folder' });
    await waitFor(async () => (await folder.inputValue()) === books(), {
      what: 'the start folder',
    });
    assert.equal(
      await picker.getByRole('textbox', { name: 'File name' }).inputValue(),
      expectedName,
    );
    await page.screenshot({ path: path.join(screenshots, `export-save-${expectedName}.png`) });
    await picker.getByRole('button', { name: 'Save' }).click();
    await picker.waitFor({ state: 'detached' });
  }

  test('the picker leaves out what the author unticks, and nothing ticked disables the book formats', async () => {
    const dialog = await openExportDialog();
    const summary = dialog.getByTestId('export-summary');
    assert.equal(await summary.textContent(), '1 chapter');
    await page.screenshot({ path: path.join(screenshots, 'export-dialog.png') });

    await dialog.getByRole('button', { name: 'Deselect All' }).click();
    assert.equal(await summary.textContent(), '0 of 1 items');
    await dialog.getByText('Select at least one section to export.').waitFor();
    for (const name of ['EPUB', 'PDF', 'Word Document']) {
      assert.equal(
        await dialog.getByRole('button', { name: new RegExp(`^${name}`) }).isDisabled(),
        true,
      );
    }
    assert.equal(
      await dialog.getByRole('button', { name: /^Project Archive/ }).isDisabled(),
      false,
    );

    // Closing forgets the exclusions.
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    const again = await openExportDialog();
    assert.equal(await again.getByTestId('export-summary').textContent(), '1 chapter');
    await again.getByRole('button', { name: 'Cancel' }).click();
    await again.waitFor({ state: 'detached' });
  });

  test('Project Archive saves the whole project as a ZIP file', async () => {
    const dialog = await openExportDialog();
    await dialog.getByRole('button', { name: /^Project Archive/ }).click();
    await saveInPage('Export Project Archive', 'the-storm.zip');
    await dialog
      .getByRole('status')
      .getByText('Successfully exported "The Storm.zip"')
      .waitFor({ timeout: 15000 });
    assert.equal(await dialog.getByRole('button', { name: 'Done' }).isEnabled(), true);
    await page.screenshot({ path: path.join(screenshots, 'export-dialog-done.png') });
    const archive = path.join(books(), 'the-storm.zip');
    assert.equal(await firstBytes(archive, 2), 'PK');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  test('PDF writes a PDF file of the book', async () => {
    const dialog = await openExportDialog();
    await dialog.getByRole('button', { name: /^PDF/ }).click();
    await saveInPage('Export PDF', 'the-storm.pdf');
    const success = dialog.getByRole('status');
    const alert = page.getByRole('alertdialog', { name: 'Export Failed' });
    await Promise.race([success.waitFor({ timeout: 120000 }), alert.waitFor({ timeout: 120000 })]);
    if (await alert.isVisible()) {
      const message = (await alert.textContent()) ?? '';
      await alert.getByRole('button', { name: 'OK' }).click();
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      assert.fail(`The PDF export failed: ${message}`);
    }
    assert.match((await success.textContent()) ?? '', /Successfully exported "The Storm\.pdf"/);
    await page.screenshot({ path: path.join(screenshots, 'export-dialog-pdf.png') });
    const pdf = path.join(books(), 'the-storm.pdf');
    assert.ok((await stat(pdf)).size > 0);
    assert.equal(await firstBytes(pdf, 4), '%PDF');
    await dialog.getByRole('button', { name: 'Done' }).click();
    assert.ok((await readdir(books())).includes('the-storm.pdf'));
  });

  test('the page reported no errors', () => {
    assert.deepEqual(
      problems.filter((p) => !p.includes('generate_pdf')),
      [],
    );
  });
});
