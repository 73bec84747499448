// The first screens an author meets, by their texts: the start screen, the book settings under
// "General" (trim size, genre, facing pages) down to the printed page size, snapshots taken with
// a label, renamed, compared both ways and restored, and a recent project whose project.json
// is broken, which is named with "Load error" and never written.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { createProjectFromStartScreen, startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const run = promisify(execFile);
const screenshots = path.resolve(e2eRoot, '../build/screenshots');

describe('the first screens', () => {
  let author;
  let home;
  let page;
  let problems;
  const book = () => path.join(home, 'Books', 'paper-moon');
  const manifest = () => path.join(book(), 'project.json');
  const readManifest = async () => JSON.parse(await readFile(manifest(), 'utf8'));

  before(async () => {
    author = await startAuthor({
      prefix: 'folioforge-e2e-first-',
      settings: (home) => ({ lastProjectDirectory: path.join(home, 'Books'), browseRoots: [home] }),
      prepare: (home) => mkdir(path.join(home, 'Books'), { recursive: true }),
    });
    ({ home, page, problems } = author);
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('the start screen welcomes and offers four actions with their keys', async () => {
    await page.getByRole('heading', { name: 'Welcome to Folioforge' }).waitFor();
    await page
      .getByText(
        'Open an existing project, create a new project, or import a manuscript to start shaping your story.',
      )
      .waitFor();
    const actions = await page.locator('.start__action').allTextContents();
    assert.deepEqual(actions, [
      'Create ProjectCtrl+N',
      'Open ProjectCtrl+O',
      // The menu's own binding: Ctrl+I stays italic in the editor.
      'Import ManuscriptCtrl+Alt+I',
      'Restore from ArchiveCtrl+Shift+O',
    ]);
    await page.screenshot({ path: path.join(screenshots, 'start-screen.png') });
  });

  test('"Create Project" opens a new book', async () => {
    await createProjectFromStartScreen(page, 'Paper Moon');
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await editor.click();
    await page.keyboard.type('The moon was paper thin above the pier.');
  });

  test('the menu key opens the application settings, the rail opens "General"', async () => {
    await page.keyboard.press('Control+Comma');
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    assert.equal(
      await settings.getByRole('tab', { name: 'Application' }).getAttribute('aria-selected'),
      'true',
    );
    const categories = settings.getByRole('navigation', { name: 'Categories' });
    assert.deepEqual(await categories.getByRole('button').allTextContents(), [
      'AI Writing',
      'Toolbar',
      'Editor',
      'Appearance',
      'Labels',
      'Units & Formatting',
      'Privacy',
    ]);
    await page.keyboard.press('Escape');
    await settings.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await settings.waitFor();
    assert.equal(
      await settings.getByRole('tab', { name: 'Project' }).getAttribute('aria-selected'),
      'true',
    );
    assert.deepEqual(await categories.getByRole('button').allTextContents(), [
      'General',
      'Scene Headers',
      'Labels',
      'Auto-Backup',
    ]);
    assert.equal(await categories.locator('[aria-current="true"]').textContent(), 'General');
  });

  test('"General" sets trim size, genre and facing pages, each written at once', async () => {
    const settings = page.getByRole('dialog', { name: 'Settings' });
    const general = settings.getByRole('region', { name: 'General' });
    await general.getByText('Used to provide genre-specific benchmarks in analysis dashboards.').waitFor();
    await general.getByText('Page dimensions for PDF export.').waitFor();
    const genre = general.getByLabel('Genre');
    await waitFor(async () => (await genre.locator('option').count()) === 11, {
      what: 'the genre list',
    });
    assert.equal(await genre.locator('option').first().textContent(), 'No genre selected');
    assert.deepEqual(await general.getByLabel('Trim Size').locator('option').allTextContents(), [
      '5" x 8"',
      '5.5" x 8.5"',
      '6" x 9"',
      'A5 (148mm x 210mm)',
      'US Letter (8.5" x 11")',
    ]);

    await general.getByLabel('Trim Size').selectOption({ label: '6" x 9"' });
    await genre.selectOption({ label: 'Mystery & Thriller' });
    await general
      .getByText(
        'Mirrored margins and recto chapter starts for print-ready layout. Affects PDF and DOCX export.',
      )
      .waitFor();
    // The box shows what the core stored, so it turns on once the change comes back.
    const facing = general.getByRole('checkbox', { name: /Facing pages/ });
    await facing.click();
    await waitFor(() => facing.isChecked(), { what: 'facing pages on' });
    await page.screenshot({ path: path.join(screenshots, 'settings-general.png') });

    await waitFor(
      async () => {
        const json = await readManifest();
        return (
          (json.genre === 'mystery-thriller' &&
            json.settings?.trimSize === '6x9' &&
            json.settings?.facingPages === true) ||
          JSON.stringify({ genre: json.genre, settings: json.settings })
        );
      },
      { timeoutMs: 15000, what: 'the book settings in project.json' },
    );
  });

  test('a scene-header field is dragged to its new place', async () => {
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.getByRole('navigation', { name: 'Categories' }).getByRole('button', { name: 'Scene Headers' }).click();
    const headers = settings.getByRole('region', { name: 'Scene Headers' });
    await headers.getByText('Drag to reorder and toggle visibility of scene header fields.').waitFor();
    const handles = () => headers.getByRole('button', { name: /^Move / });
    assert.deepEqual(await handles().evaluateAll((els) => els.map((e) => e.getAttribute('aria-label'))), [
      'Move Title',
      'Move Location',
      'Move Timeline',
      'Move Date',
    ]);
    const from = await headers.getByRole('button', { name: 'Move Date' }).boundingBox();
    const to = await headers.getByRole('button', { name: 'Move Title' }).boundingBox();
    const x = from.x + from.width / 2;
    await page.mouse.move(x, from.y + from.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 10; i += 1) {
      await page.mouse.move(x, from.y + from.height / 2 + ((to.y - from.y) * i) / 10);
    }
    await page.mouse.move(x, to.y + 2);
    await page.mouse.up();
    await waitFor(
      async () => {
        const order = (await readManifest()).settings?.sceneHeaderOrder;
        return JSON.stringify(order) === JSON.stringify(['date', 'title', 'location', 'timeline']) || JSON.stringify(order);
      },
      { timeoutMs: 15000, what: 'the new header order in project.json' },
    );
    assert.deepEqual(await handles().evaluateAll((els) => els.map((e) => e.getAttribute('aria-label'))), [
      'Move Date',
      'Move Title',
      'Move Location',
      'Move Timeline',
    ]);
    await settings.getByRole('button', { name: 'Done' }).click();
    await settings.waitFor({ state: 'detached' });
  });

  test('the PDF is printed on 6" x 9" pages', async () => {
    await page.keyboard.press('Control+Shift+E');
    const dialog = page.getByRole('dialog', { name: 'Export Book' });
    await dialog.waitFor({ timeout: 10000 });
    await dialog.getByRole('button', { name: /^PDF/ }).click();
    const picker = page.getByRole('dialog', { name: 'Export PDF' });
    await picker.waitFor({ timeout: 10000 });
    await picker.getByRole('button', { name: 'Save' }).click();
    await picker.waitFor({ state: 'detached' });
    const success = dialog.getByRole('status');
    const failed = page.getByRole('alertdialog', { name: 'Export Failed' });
    await Promise.race([success.waitFor({ timeout: 120000 }), failed.waitFor({ timeout: 120000 })]);
    assert.equal(await failed.isVisible(), false, await failed.textContent().catch(() => ''));
    await dialog.getByRole('button', { name: 'Done' }).click();

    const pdf = path.join(home, 'Books', 'paper-moon.pdf');
    const { stdout } = await run('pdfinfo', [pdf]);
    assert.match(stdout, /Page size:\s+432 x 648 pts/);
  });

  test('a snapshot is taken with a label, renamed, compared both ways and restored', async () => {
    await page.getByRole('button', { name: 'Snapshot', exact: true }).click();
    const panel = page.locator('.panel');
    await panel.getByRole('textbox', { name: 'Snapshot label (optional)' }).fill('Before the tide');
    await panel.getByRole('button', { name: 'Take Snapshot' }).click();
    await panel.getByText('Before the tide').waitFor();

    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' It was late.');

    await panel.getByText('Before the tide').dblclick();
    const rename = panel.getByRole('textbox', { name: 'Snapshot label', exact: true });
    await rename.fill('Low tide');
    await rename.press('Enter');
    await panel.getByText('Low tide', { exact: true }).waitFor();
    assert.equal(await panel.getByText('Before the tide').count(), 0);

    // By word only the three new words differ; by paragraph the whole paragraph does.
    await panel.getByText('Low tide', { exact: true }).click();
    await panel.getByText('+3 words').waitFor({ timeout: 10000 });
    const diff = panel.getByLabel('Changes since this snapshot');
    assert.deepEqual(await diff.locator('.diff__minus').count(), 0);
    assert.equal((await diff.locator('.diff__seg--insert').first().textContent()).trim(), 'It was late.');
    await panel.getByRole('radio', { name: 'Paragraph' }).check();
    await panel.getByText('+11 words').waitFor({ timeout: 10000 });
    await panel.getByText('-8 words').waitFor();
    await page.waitForTimeout(300); // the switch's colour transition
    await page.screenshot({ path: path.join(screenshots, 'snapshot-diff.png') });
    await panel.getByRole('radio', { name: 'Word' }).check();
    await panel.getByText('+3 words').waitFor();

    await panel.getByRole('button', { name: 'Restore' }).click();
    await waitFor(async () => !(await editor.textContent()).includes('The tide came in'), {
      what: 'the restored text',
    });
    await panel.getByText('Before restore: Low tide').waitFor();
    await panel.getByText('No changes since this snapshot').waitFor();
  });

  test('files an open could not read are listed once, each left untouched', async () => {
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 15000 });
    const chapter = path.join(book(), 'content/body/chapter');
    const [name] = (await readdir(chapter)).filter((n) => n.endsWith('.md'));
    const scene = path.join(chapter, name);
    const unreadable = Buffer.from('---\ntitle: [never closed\n---\nThe moon was paper thin.\n');
    await writeFile(scene, unreadable);

    await page.getByRole('button', { name: /Paper Moon/ }).first().click();
    const notice = page.getByRole('dialog', { name: 'Some files could not be read' });
    await notice.waitFor({ timeout: 10000 });
    assert.match(await notice.textContent(), /It is left untouched/);
    assert.match(await notice.locator('li').first().textContent(), new RegExp(name.replace('.', '\\.')));
    await page.screenshot({ path: path.join(screenshots, 'load-warnings.png') });
    await notice.getByRole('button', { name: 'OK' }).click();
    await notice.waitFor({ state: 'detached' });
    await page.getByTestId('save-status').waitFor();
    await new Promise((resolve) => setTimeout(resolve, 2500));
    assert.equal(await notice.count(), 0, 'shown once');
    assert.ok((await readFile(scene)).equals(unreadable), 'the unreadable scene file changed');
  });

  test('a recent project with a broken project.json shows "Load error", no picker, and is left as it was', async () => {
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 15000 });
    const original = await readFile(manifest());
    const broken = Buffer.concat([original.subarray(0, Math.floor(original.length / 2)), Buffer.from('\n\u0000')]);
    await writeFile(manifest(), broken);

    await page.getByRole('button', { name: /Paper Moon/ }).first().click();
    const status = page.getByTestId('save-status');
    await status.waitFor({ timeout: 10000 });
    assert.equal((await status.textContent()).trim(), 'Load error');
    const tooltip = await status.getAttribute('title');
    assert.ok(tooltip.startsWith('Load error: '), tooltip);
    assert.ok([...tooltip.slice('Load error: '.length)].length <= 180, tooltip);
    const alert = page.getByRole('alert');
    assert.match(await alert.textContent(), /paper-moon/);
    assert.equal(await page.getByRole('dialog').count(), 0, 'no folder picker');
    await page.screenshot({ path: path.join(screenshots, 'load-error.png') });

    // Save asks nothing of a project that never loaded; autosave and the backup timer have
    // their chance; then the project is closed.
    await page.keyboard.press('Control+s');
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.ok((await readFile(manifest())).equals(broken), 'project.json changed while shown');
    assert.equal(await page.getByRole('dialog').count(), 0, 'no folder picker later either');
    await page.keyboard.press('Control+w');
    await status.waitFor({ state: 'detached', timeout: 10000 });
    assert.equal(await alert.count(), 0);
    assert.ok((await readFile(manifest())).equals(broken), 'project.json changed on close');
  });

  test('the page reported no errors', () => {
    assert.deepEqual(
      problems.filter((p) => !p.includes('generate_pdf')),
      [],
    );
  });
});
