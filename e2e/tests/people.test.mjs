// Characters and locations as an author uses them: a character with an alias and a portrait, a
// location with a description, all found again after closing and reopening from the recent
// list, with their files where the project format puts them.
import assert from 'node:assert/strict';
import { access, mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots/people');

// A 2×2 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64',
);

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

describe('characters and locations', () => {
  let author;
  let home;
  let page;
  const book = () => path.join(home, 'cast-list');

  /** Shows a view of the "Structure" drawer, opening the drawer when it is not shown. */
  async function show(label) {
    const drawer = page.getByRole('navigation', { name: 'Structure' });
    if (!(await drawer.isVisible())) await page.getByTitle('Structure', { exact: true }).click();
    await drawer.getByRole('button', { name: new RegExp(`^${label}`) }).click();
  }

  /** Answers "Skip" when the rename question comes. */
  async function skipRename() {
    const dialog = page.getByRole('alertdialog', { name: 'Rename in Manuscript' });
    await dialog.waitFor({ timeout: 5000 });
    await dialog.getByRole('button', { name: 'Skip' }).click();
    await dialog.waitFor({ state: 'detached' });
  }

  before(async () => {
    author = await startAuthor({ project: 'Cast List' });
    ({ home, page } = author);
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('a character with an alias and a portrait', async () => {
    await show('Characters');
    const drawer = page.getByRole('navigation', { name: 'Structure' });
    await drawer.getByRole('button', { name: 'Characters 0' }).waitFor();
    await page.getByRole('button', { name: 'Add Character' }).click();
    const name = page.getByPlaceholder('Character name');
    assert.equal(await name.inputValue(), 'New Character');
    await name.fill('Elizabeth');
    await name.press('Tab');
    await skipRename();
    await page.getByRole('button', { name: 'Elizabeth', exact: true }).waitFor();
    const alias = page.getByPlaceholder('Add alias...');
    await alias.fill('Liz');
    await alias.press('Enter');
    await page.getByRole('button', { name: 'Liz', exact: true }).waitFor();
    await page
      .getByPlaceholder("Who is this character? What's their role in the story?")
      .fill('The new keeper.');
    await page.getByPlaceholder('Additional notes, backstory details, reminders...').click();
    await page.getByLabel('Portrait image').setInputFiles({
      name: 'elizabeth.png',
      mimeType: 'image/png',
      buffer: PNG,
    });
    await page.getByRole('img', { name: 'Portrait of Elizabeth' }).waitFor();
    await drawer.getByRole('button', { name: 'Characters 1' }).waitFor();
    await page.screenshot({ path: path.join(screenshots, 'characters.png') });
  });

  test('a location with a description', async () => {
    await show('Locations');
    await page.getByRole('heading', { name: 'Locations (0)' }).waitFor();
    await page.getByRole('button', { name: 'Add Location' }).click();
    await page.getByRole('heading', { name: 'Locations (1)' }).waitFor();
    const name = page.getByLabel('Name', { exact: true });
    await name.fill('Harbour');
    await name.press('Tab');
    await skipRename();
    await page.getByPlaceholder('Describe this location...').fill('Grey water.');
    await page.getByRole('heading', { name: 'Scenes' }).click();
    await page.getByText('Not used in any scenes').waitFor();
    await page.screenshot({ path: path.join(screenshots, 'locations.png') });
  });

  test('closed and reopened from the recent list, everything is found', async () => {
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 10000 });
    await page.getByRole('button', { name: /Cast List/ }).first().click();
    await page.getByTitle('Structure', { exact: true }).waitFor({ timeout: 10000 });

    await show('Characters');
    await page.getByRole('button', { name: 'Elizabeth', exact: true }).click();
    assert.equal(await page.getByPlaceholder('Character name').inputValue(), 'Elizabeth');
    await page.getByRole('button', { name: 'Liz', exact: true }).waitFor();
    assert.equal(
      await page.getByPlaceholder("Who is this character? What's their role in the story?").inputValue(),
      'The new keeper.',
    );
    const portrait = page.getByRole('img', { name: 'Portrait of Elizabeth' });
    await portrait.waitFor();
    await waitFor(async () => portrait.evaluate((img) => img.complete && img.naturalWidth === 2), {
      what: 'the portrait drawn from the project',
    });

    await show('Locations');
    await page.getByRole('heading', { name: 'Locations (1)' }).waitFor();
    assert.equal(await page.getByLabel('Name', { exact: true }).inputValue(), 'Harbour');
    assert.equal(await page.getByPlaceholder('Describe this location...').inputValue(), 'Grey water.');

    const character = JSON.parse(
      await readFile(path.join(book(), 'reference/characters/elizabeth.json'), 'utf8'),
    );
    assert.deepEqual(character.aliases, ['Liz']);
    assert.equal(character.type, 'character');
    assert.equal(character.profile.description, 'The new keeper.');
    assert.match(character.portrait, /^assets\/images\//);
    assert.ok(await exists(path.join(book(), character.portrait)));
    const location = JSON.parse(
      await readFile(path.join(book(), 'reference/locations/harbour.json'), 'utf8'),
    );
    assert.equal(location.description, 'Grey water.');
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    await page.screenshot({ path: path.join(screenshots, 'locations-light.png') });
    await show('Characters');
    await page.getByRole('button', { name: 'Add Character' }).waitFor();
    await page.screenshot({ path: path.join(screenshots, 'characters-light.png') });
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));

    // Renames moved the files: no "new-character.json" or "new-location.json" stays behind.
    assert.deepEqual(await readdir(path.join(book(), 'reference/characters')), ['elizabeth.json']);
    assert.deepEqual(await readdir(path.join(book(), 'reference/locations')), ['harbour.json']);
  });

  test('quick open and the reference pane find the character', async () => {
    await page.getByRole('button', { name: 'Jump to scene, chapter, character…' }).click();
    await page.keyboard.type('elizabeth');
    await page.getByRole('option', { name: /Elizabeth.*Character/ }).click();
    assert.equal(await page.getByPlaceholder('Character name').inputValue(), 'Elizabeth');

    await page.getByTitle('Manuscript', { exact: true }).click();
    await page.getByRole('button', { name: 'Split' }).click();
    const reference = page.getByRole('region', { name: 'Reference' });
    await reference.getByRole('button', { name: 'Elizabeth' }).click();
    await reference.getByText('The new keeper.').waitFor();
    await reference.getByText('Liz', { exact: true }).waitFor();
  });

  test('renaming an alias offers "Rename in Manuscript", and its toast takes it back', async () => {
    await page.getByRole('button', { name: 'Close reference' }).click();
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.type('Liz waits by the lamp.');
    await page.waitForTimeout(500);

    await show('Characters');
    await page.getByRole('button', { name: 'Liz', exact: true }).click();
    const chip = page.getByLabel('Alias', { exact: true });
    await chip.fill('Beth');
    await chip.press('Enter');
    const dialog = page.getByRole('alertdialog', { name: 'Rename in Manuscript' });
    await dialog
      .getByText('Replace all occurrences of "Liz" with "Beth" throughout the manuscript?')
      .waitFor();
    await dialog.getByRole('button', { name: 'Replace All' }).click();
    const toast = page.getByRole('status').getByText('Replaced 1 occurrence across 1 scene');
    await toast.waitFor();
    await page.getByRole('button', { name: 'Beth', exact: true }).waitFor();

    await page.getByTitle('Manuscript', { exact: true }).click();
    await waitFor(async () => (await editor.textContent()).includes('Beth waits'), {
      what: 'the replaced name in the scene',
    });
    await page.getByRole('button', { name: 'Undo' }).click();
    await waitFor(async () => (await editor.textContent()).includes('Liz waits'), {
      what: 'the name back after "Undo"',
    });
  });
});
