// A series as an author builds one: "Make Series from This Project…" in the project settings,
// "Add Book…" in the series menu of the application bar, then the switcher between the two
// books, with series.json on disk recording the book that is open.
import assert from 'node:assert/strict';
import { access, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots/people');

describe('a two-book series', () => {
  let author;
  let home;
  let page;
  const seriesDir = () => path.join(home, 'harbor-saga');
  const manifest = async () => JSON.parse(await readFile(path.join(seriesDir(), 'series.json'), 'utf8'));
  const bookTitle = () => page.locator('.app-bar__title').textContent();
  const seriesButton = () => page.locator('.series-menu__button');

  before(async () => {
    author = await startAuthor({ project: 'First Book' });
    ({ home, page } = author);
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('"Make Series from This Project…" copies the project into a new series and opens it', async () => {
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.getByRole('tab', { name: 'Project' }).click();
    await settings.getByRole('button', { name: 'Make Series from This Project…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Make Series from This Project' });
    await dialog.getByPlaceholder('My Book Title').fill('Harbor Saga');
    await waitFor(async () => (await dialog.getByTestId('project-location').textContent()).includes('harbor-saga'), {
      what: 'the series folder shown',
    });
    await dialog.getByRole('button', { name: 'Create' }).click();
    await dialog.waitFor({ state: 'detached' });
    await waitFor(async () => (await seriesButton().count()) === 1, { what: 'the series in the application bar' });
    await settings.getByRole('button', { name: 'Done' }).click();
    await settings.waitFor({ state: 'detached' });

    assert.equal((await seriesButton().textContent()).replace('▾', '').trim(), 'Harbor Saga');
    assert.equal(await bookTitle(), 'First Book');
    const written = await manifest();
    assert.equal(written.title, 'Harbor Saga');
    assert.deepEqual(
      written.books.map((b) => [b.title, b.dirname, b.order]),
      [['First Book', 'first-book', 0]],
    );
    assert.equal(written.activeBookId, written.books[0].id);
    // With one book the menu offers only "Add Book…".
    await seriesButton().click();
    const menu = page.getByRole('menu', { name: 'Harbor Saga' });
    assert.equal(await menu.getByRole('menuitemradio').count(), 0);
    await menu.getByRole('menuitem', { name: 'Add Book…' }).waitFor();
    await page.keyboard.press('Escape');
  });

  test('"Add Book…" adds a second book and opens it; the switcher lists both by order', async () => {
    await seriesButton().click();
    await page.getByRole('menuitem', { name: 'Add Book…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add Book' });
    await dialog.getByPlaceholder('My Book Title').fill('Second Book');
    await dialog.getByRole('button', { name: 'Add Book' }).click();
    await dialog.waitFor({ state: 'detached' });
    await waitFor(async () => (await bookTitle()) === 'Second Book', { what: 'the new book open' });
    const written = await manifest();
    assert.deepEqual(
      written.books.map((b) => [b.title, b.dirname, b.order]),
      [
        ['First Book', 'first-book', 0],
        ['Second Book', 'second-book', 1],
      ],
    );
    assert.equal(written.activeBookId, written.books[1].id);

    await seriesButton().click();
    const menu = page.getByRole('menu', { name: 'Harbor Saga' });
    assert.deepEqual(await menu.getByRole('menuitemradio').allTextContents(), ['First Book', '✓Second Book']);
    assert.equal(await menu.getByRole('menuitemradio', { name: /Second Book/ }).getAttribute('aria-checked'), 'true');
    await page.screenshot({ path: path.join(screenshots, 'series-menu-dark.png') });
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'light';
    });
    await page.screenshot({ path: path.join(screenshots, 'series-menu-light.png') });
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'dark';
    });
  });

  test('the switcher opens the other book and series.json records it', async () => {
    const menu = page.getByRole('menu', { name: 'Harbor Saga' });
    await menu.getByRole('menuitemradio', { name: /First Book/ }).click();
    await waitFor(async () => (await bookTitle()) === 'First Book', { what: 'the first book open again' });
    await waitFor(async () => {
      const written = await manifest();
      return written.activeBookId === written.books[0].id;
    }, { what: 'series.json naming the first book' });

    // The start screen's recent list keeps the series, and opens it on the book left open.
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 10000 });
    await page.getByRole('button', { name: /Harbor Saga/ }).first().click();
    await waitFor(async () => (await seriesButton().count()) === 1, { what: 'the series reopened' });
    assert.equal(await bookTitle(), 'First Book');
  });

  test('a series character edited in the second book reads the same in the first', async () => {
    const shared = path.join(seriesDir(), 'reference/characters/ada.json');
    await mkdir(path.dirname(shared), { recursive: true });
    await writeFile(
      shared,
      JSON.stringify({ id: 'ada-series', type: 'character', name: 'Ada', aliases: [], scope: 'series' }),
    );
    const switchTo = async (title) => {
      await seriesButton().click();
      await page.getByRole('menu', { name: 'Harbor Saga' }).getByRole('menuitemradio', { name: new RegExp(title) }).click();
      await waitFor(async () => (await bookTitle()) === title, { what: `${title} open` });
    };
    const showAda = async () => {
      const drawer = page.getByRole('navigation', { name: 'Structure' });
      if (!(await drawer.isVisible())) await page.getByTitle('Structure', { exact: true }).click();
      await drawer.getByRole('button', { name: /^Characters/ }).click();
      const row = page.locator('.people__row', { hasText: 'Ada' });
      await row.getByText('Series', { exact: true }).waitFor();
      await row.locator('.people__row-name').click();
      return row;
    };
    const description = () => page.getByPlaceholder("Who is this character? What's their role in the story?");

    await switchTo('Second Book');
    const row = await showAda();
    await description().fill('Keeps the harbor light.');
    await page.getByPlaceholder('Additional notes, backstory details, reminders...').click();

    // Its delete question says every book shares it; the author keeps it.
    await row.getByRole('button', { name: 'Delete character' }).click();
    const question = page.getByRole('alertdialog', { name: 'Delete character' });
    await question.getByText('Every book of the series shares this character.', { exact: false }).waitFor();
    await question.getByRole('button', { name: 'Cancel' }).click();
    await question.waitFor({ state: 'detached' });

    await switchTo('First Book');
    await showAda();
    await waitFor(async () => (await description().inputValue()) === 'Keeps the harbor light.', {
      what: "the second book's edit in the first book",
    });
    const written = JSON.parse(await readFile(shared, 'utf8'));
    assert.equal(written.profile.description, 'Keeps the harbor light.');
    assert.equal(written.scope, 'series');
    for (const book of ['first-book', 'second-book']) {
      const copy = path.join(seriesDir(), 'books', book, 'reference/characters/ada.json');
      assert.equal(await access(copy).then(() => true, () => false), false, `${book} holds no copy`);
    }
  });

  test("a book location named like the series' location is merged into it", async () => {
    const shared = path.join(seriesDir(), 'reference/locations/harbour.json');
    const own = path.join(seriesDir(), 'books/second-book/reference/locations/harbour.json');
    await mkdir(path.dirname(shared), { recursive: true });
    await mkdir(path.dirname(own), { recursive: true });
    await writeFile(
      shared,
      JSON.stringify({ id: 'harbour-series', type: 'location', name: 'Harbour', description: 'Grey water.', scope: 'series' }),
    );
    await writeFile(own, JSON.stringify({ id: 'harbour-book', type: 'location', name: 'harbour', description: 'Boats at dawn.' }));
    const switchTo = async (title) => {
      await seriesButton().click();
      await page.getByRole('menu', { name: 'Harbor Saga' }).getByRole('menuitemradio', { name: new RegExp(title) }).click();
      await waitFor(async () => (await bookTitle()) === title, { what: `${title} open` });
    };

    await switchTo('Second Book');
    const drawer = page.getByRole('navigation', { name: 'Structure' });
    if (!(await drawer.isVisible())) await page.getByTitle('Structure', { exact: true }).click();
    await drawer.getByRole('button', { name: /^Locations/ }).click();
    await page.getByRole('heading', { name: 'Locations (2)' }).waitFor();
    // Both are listed, the shared one marked; the book's own offers the merge.
    await page.locator('.people__row', { hasText: 'Series' }).waitFor();
    await page.locator('.people__row').filter({ hasNotText: 'Series' }).locator('.people__row-name').click();
    await page.getByText('"harbour" is also a series location').waitFor();
    await page.getByRole('button', { name: 'Merge' }).click();
    await page.getByRole('heading', { name: 'Locations (1)' }).waitFor();
    assert.equal(await access(own).then(() => true, () => false), true, 'kept until the save');

    await page.keyboard.press('Control+s');
    await waitFor(async () => !(await access(own).then(() => true, () => false)), { what: "the book's file removed" });
    const written = JSON.parse(await readFile(shared, 'utf8'));
    assert.equal(written.id, 'harbour-series');
    assert.equal(written.scope, 'series');
    assert.equal(written.description, 'Grey water.\n\nBoats at dawn.');
    await switchTo('First Book');
  });

  test('"Manage Books…" reorders the books and removes the open one, whose folder stays', async () => {
    assert.equal(await bookTitle(), 'First Book');
    await seriesButton().click();
    await page.getByRole('menu', { name: 'Harbor Saga' }).getByRole('menuitem', { name: 'Manage Books…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Manage Books' });
    const rows = () => dialog.locator('.series-books__title').allTextContents();
    assert.deepEqual(await rows(), ['First Book (open)', 'Second Book']);

    await dialog.getByRole('button', { name: 'Move "Second Book" up' }).click();
    await waitFor(async () => (await rows())[0] === 'Second Book', { what: 'the new order shown' });
    await waitFor(async () => {
      const written = await manifest();
      const byOrder = [...written.books].sort((a, b) => a.order - b.order).map((b) => b.title);
      return byOrder.join() === 'Second Book,First Book';
    }, { what: 'series.json in the new order' });

    await dialog.getByRole('button', { name: 'Remove "First Book"' }).click();
    const question = dialog.getByRole('alertdialog', { name: 'Remove book' });
    await question.getByText('Remove "First Book" from the series? Its folder stays on disk.').waitFor();
    await question.getByRole('button', { name: 'Remove from Series' }).click();
    await question.waitFor({ state: 'detached' });
    await waitFor(async () => (await bookTitle()) === 'Second Book', { what: 'the other book opened in its place' });
    // Opening the other book rebuilds the workspace, the dialog with it; if it is still up, it
    // lists the one book left, which cannot be removed.
    if (await dialog.isVisible()) {
      await waitFor(async () => (await rows()).join() === 'Second Book (open)', { what: 'one book listed' });
      assert.equal(await dialog.getByRole('button', { name: 'Remove "Second Book"' }).isDisabled(), true);
      await dialog.getByRole('button', { name: 'Done' }).click();
      await dialog.waitFor({ state: 'detached' });
    }

    const written = await manifest();
    assert.deepEqual(written.books.map((b) => [b.title, b.order]), [['Second Book', 0]]);
    assert.equal(written.activeBookId, written.books[0].id);
    const kept = path.join(seriesDir(), 'books', 'first-book', 'project.json');
    assert.equal(await access(kept).then(() => true, () => false), true, 'the removed book keeps its folder');
    // With one book left the switcher is gone.
    await seriesButton().click();
    assert.equal(await page.getByRole('menu', { name: 'Harbor Saga' }).getByRole('menuitemradio').count(), 0);
    await page.keyboard.press('Escape');
  });
});
