// Find and replace across a three-scene book, by the texts the author sees: the counter, stepping
// into the next scene, replace all with its toast, the files on disk, undo, a bad pattern, and
// the menu's Find offered only with a project open. (No view but writing can be reached in the
// page yet, so the writing-view half of that rule is a unit test of the shell.)
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

const SCENES = [
  'The lantern flickered twice.',
  'She lifted the lantern high.',
  'A lantern went out.',
];

async function sceneTexts(book) {
  const dir = path.join(book, 'content/body/chapter');
  const names = (await readdir(dir).catch(() => [])).filter((n) => n.endsWith('.md')).sort();
  return Promise.all(names.map((name) => readFile(path.join(dir, name), 'utf8')));
}

describe('find and replace across the book', () => {
  let author;
  let page;
  let book;
  const editor = () => page.locator('.ProseMirror').first();
  const bar = () => page.getByRole('region', { name: 'Find and replace' });
  const counter = () => page.getByTestId('find-counter');
  const query = () =>
    page.getByPlaceholder('Find (try chapter:, scene:, character:, location:, tag:)');

  before(async () => {
    await mkdir(screenshots, { recursive: true });
    author = await startAuthor({ project: 'Lanterns' });
    page = author.page;
    book = path.join(author.home, 'lanterns');
    await editor().waitFor({ timeout: 10000 });
    for (const [i, text] of SCENES.entries()) {
      if (i > 0) {
        await page.getByRole('button', { name: /Add Scene/ }).click();
        await waitFor(async () => (await editor().textContent()) === '', {
          what: 'a new empty scene',
        });
      }
      await editor().click();
      await page.keyboard.type(text);
    }
    await waitFor(
      async () => {
        const texts = await sceneTexts(book);
        return (
          (texts.length === 3 && SCENES.every((s, i) => texts[i].includes(s))) || texts.join('|')
        );
      },
      { timeoutMs: 20000, what: 'three scenes on disk' },
    );
  });

  after(async () => {
    await author?.close();
  });

  test('Mod+Shift+F searches all content; Enter opens the next scene', async () => {
    await editor().click();
    await page.keyboard.press('Control+Shift+F');
    await query().waitFor();
    assert.equal(await bar().getByRole('combobox', { name: 'Scope' }).inputValue(), 'all');
    assert.equal(
      await bar().getByRole('combobox', { name: 'Scope' }).locator('option:checked').textContent(),
      'All Content',
    );
    for (const name of [
      'Match case',
      'Whole word',
      'Match by pattern (e.g. say|says|said)',
      'Previous match (Shift+Enter)',
      'Next match (Enter)',
      'Close (Escape)',
      'Only bold text',
      'Saved searches',
      'Show replace',
    ]) {
      await bar().getByRole('button', { name, exact: true }).waitFor();
    }
    await query().fill('lantern');
    await waitFor(async () => (await counter().textContent()) === '1 of 3', { what: '"1 of 3"' });
    await query().press('Enter');
    await waitFor(async () => (await counter().textContent()) === '2 of 3', { what: '"2 of 3"' });
    await waitFor(async () => (await editor().textContent()).includes(SCENES[1]), {
      what: 'the second scene opened by Enter',
    });
    await waitFor(async () => (await page.locator('.search-match-active').count()) === 1, {
      what: 'the current match marked',
    });
    assert.equal(await page.locator('.search-match-active').textContent(), 'lantern');
    // The query keeps the keyboard: Enter again steps on and types nothing into the scene.
    await page.keyboard.press('Enter');
    await waitFor(async () => (await counter().textContent()) === '3 of 3', { what: '"3 of 3"' });
    // One paragraph each: an Enter that reached the scene would have split or added one.
    const paragraphs = async () => (await editor().locator('p').allTextContents()).join('|');
    await waitFor(async () => (await paragraphs()) === SCENES[2], {
      what: 'the third scene, untouched',
    });
    await page.keyboard.press('Shift+Enter');
    await waitFor(async () => (await counter().textContent()) === '2 of 3', {
      what: 'back to "2 of 3"',
    });
    await waitFor(async () => (await paragraphs()) === SCENES[1], {
      what: 'the second scene, untouched',
    });
    // Opening the replace row over the same search keeps the place.
    await page.keyboard.press('Control+h');
    await page.getByPlaceholder('Replace', { exact: true }).waitFor();
    await bar().getByRole('button', { name: 'Hide replace' }).waitFor();
    assert.equal(await counter().textContent(), '2 of 3');
    await bar().getByRole('button', { name: 'Hide replace' }).click();
    await bar().getByRole('button', { name: 'Show replace' }).waitFor();
    assert.equal(await counter().textContent(), '2 of 3');

    // The results list: one chapter holding the three scenes, each "1 in text" with its
    // passage; choosing one makes its match current.
    const results = page.getByLabel('Search results');
    await results.getByText('3 results across 1 section').waitFor();
    await results.getByRole('button', { name: 'Untitled Chapter' }).waitFor();
    const entries = results.getByRole('button', { name: /Untitled Scene/ });
    assert.equal(await entries.count(), 3);
    assert.equal(await entries.nth(1).getByText('1 in text').count(), 1);
    assert.equal(await entries.nth(1).locator('mark').textContent(), 'lantern');
    await entries.nth(2).click();
    await waitFor(async () => (await counter().textContent()) === '3 of 3', {
      what: 'the third result current',
    });
    await waitFor(async () => (await paragraphs()) === SCENES[2], {
      what: 'the third scene opened',
    });
    await entries.first().click();
    await waitFor(async () => (await counter().textContent()) === '1 of 3', {
      what: 'the first result current',
    });
    await waitFor(async () => (await paragraphs()) === SCENES[0], {
      what: 'the first scene opened',
    });
  });

  test('Replace all in scope replaces in every scene, the files follow, and undo brings them back', async () => {
    await bar().getByRole('button', { name: 'Show replace' }).click();
    await page.getByPlaceholder('Replace', { exact: true }).fill('torch');
    await bar().getByRole('button', { name: 'Replace all in scope' }).click();
    await page.getByText('Replaced 3 occurrences across 3 sections — Cmd+Z to undo').waitFor();
    await waitFor(
      async () => (await editor().textContent()).includes('The torch flickered twice.'),
      {
        what: 'the open scene replaced',
      },
    );
    await page.keyboard.press('Control+s');
    await waitFor(
      async () => {
        const texts = await sceneTexts(book);
        return texts.every((t) => t.includes('torch') && !t.includes('lantern')) || texts.join('|');
      },
      { timeoutMs: 15000, what: 'the replaced scenes on disk' },
    );

    await bar().getByRole('button', { name: 'Undo last replace all (Cmd+Z)' }).click();
    await page.getByText(/^Undid: /).waitFor();
    await waitFor(async () => (await editor().textContent()).includes(SCENES[0]), {
      what: 'the open scene restored',
    });
    await page.keyboard.press('Control+s');
    await waitFor(
      async () => {
        const texts = await sceneTexts(book);
        return SCENES.every((s, i) => texts[i].includes(s)) || texts.join('|');
      },
      { timeoutMs: 15000, what: 'the restored scenes on disk' },
    );
  });

  test('"(" as a pattern reads "Invalid regex" and marks nothing; Escape closes the bar', async () => {
    await query().fill('nowhere');
    await waitFor(async () => (await counter().textContent()) === 'No results', {
      what: '"No results"',
    });
    // A saved search: its toast, its count on the button; Escape in the popup leaves the bar.
    await query().fill('lantern');
    await bar().getByRole('button', { name: 'Saved searches', exact: true }).click();
    await page.getByRole('button', { name: 'Save current search' }).click();
    await page.getByText('Search saved: "lantern"').waitFor();
    await page.getByRole('button', { name: 'Save current search' }).press('Escape');
    await page.getByRole('dialog', { name: 'Saved searches' }).waitFor({ state: 'detached' });
    await bar().getByRole('button', { name: 'Saved searches (1)' }).waitFor();
    assert.equal(await bar().count(), 1);
    await bar().getByRole('button', { name: 'Match by pattern (e.g. say|says|said)' }).click();
    await query().fill('(');
    await waitFor(async () => (await counter().textContent()) === 'Invalid regex', {
      what: '"Invalid regex"',
    });
    assert.equal(await page.locator('.search-match').count(), 0);
    await query().press('Escape');
    await bar().waitFor({ state: 'detached' });
  });

  test('replacing the current match changes that occurrence, across formatting, breaks and blocks', async () => {
    await page.getByRole('button', { name: /Add Scene/ }).click();
    await waitFor(async () => (await editor().textContent()) === '', {
      what: 'a fourth, empty scene',
    });
    await editor().click();
    await page.keyboard.type('First line.');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('A can');
    await page.keyboard.press('Control+b');
    await page.keyboard.type('dle');
    await page.keyboard.press('Control+b');
    await page.keyboard.type(' and a candle.');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('Last candle.');
    await page.keyboard.press('Control+h');
    await query().fill('candle');
    await bar().getByRole('combobox', { name: 'Scope' }).selectOption('scene');
    await waitFor(async () => (await counter().textContent()) === '1 of 3', {
      what: '"1 of 3" in the scene',
    });
    // A match across formatting is drawn in one piece per formatted run.
    const marked = async () => (await page.locator('.search-match').allTextContents()).join('|');
    await waitFor(async () => (await marked()) === 'can|dle|candle|candle' || marked(), {
      what: 'three marks',
    });
    await query().press('Enter');
    await waitFor(async () => (await counter().textContent()) === '2 of 3', { what: '"2 of 3"' });
    await page.screenshot({ path: path.join(screenshots, 'find-bar.png') });
    const replace = page.getByPlaceholder('Replace', { exact: true });
    await replace.fill('lamp');
    await replace.press('Enter');
    await waitFor(
      async () => (await editor().textContent()) === 'First line.A candle and a lamp.Last candle.',
      { what: 'the second occurrence replaced' },
    );
    await waitFor(async () => (await counter().textContent()) === '2 of 2', {
      what: 'the next match current',
    });
    assert.equal(await editor().locator('strong').textContent(), 'dle');
    await replace.press('Escape');
    await bar().waitFor({ state: 'detached' });
  });

  test('the editor undoes a replace-all of its scene in one step, apart from the typing before it', async () => {
    await editor().click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' End.');
    await page.keyboard.press('Control+h');
    await query().fill('lamp');
    await waitFor(async () => (await counter().textContent()) === '1 of 1', { what: '"1 of 1"' });
    await page.getByPlaceholder('Replace', { exact: true }).fill('torch');
    await bar().getByRole('button', { name: 'Replace all in scope' }).click();
    await page.getByText('Replaced 1 occurrence across 1 section — Cmd+Z to undo').waitFor();
    const text = () => editor().textContent();
    await waitFor(
      async () => (await text()) === 'First line.A candle and a torch.Last candle. End.',
      {
        what: 'the open scene replaced',
      },
    );
    await editor().click();
    await page.keyboard.press('Control+z');
    await waitFor(
      async () => (await text()) === 'First line.A candle and a lamp.Last candle. End.',
      {
        what: 'the replacement undone, the typing kept',
      },
    );
    await page.keyboard.press('Control+z');
    await waitFor(async () => (await text()) === 'First line.A candle and a lamp.Last candle.', {
      what: 'the typing undone next',
    });
    await page.keyboard.press('Escape');
    await bar().waitFor({ state: 'detached' });
  });

  test('a replace all is not offered for undo in the book opened after it', async () => {
    await page.keyboard.press('Control+h');
    await query().fill('candle');
    await waitFor(async () => (await counter().textContent()) === '1 of 2', { what: '"1 of 2"' });
    await page.getByPlaceholder('Replace', { exact: true }).fill('wick');
    await bar().getByRole('button', { name: 'Replace all in scope' }).click();
    await page.getByText('Replaced 2 occurrences across 1 section — Cmd+Z to undo').waitFor();
    const undoButton = bar().getByRole('button', { name: 'Undo last replace all (Cmd+Z)' });
    await undoButton.waitFor();

    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 10000 });
    await page
      .getByRole('button', { name: /Lanterns/ })
      .first()
      .click();
    await page.getByRole('button', { name: 'Snapshot', exact: true }).waitFor({ timeout: 10000 });
    await waitFor(async () => (await editor().textContent()).includes('A wick and a lamp.'), {
      what: 'the reopened scene with the replaced text',
    });
    // The bar starts closed in the reopened book.
    assert.equal(await bar().count(), 0);
    // Pressed the moment the reopened book appears, Ctrl+H opens the bar.
    await page.keyboard.press('Control+h');
    await page.getByPlaceholder('Replace', { exact: true }).waitFor({ timeout: 5000 });
    assert.equal(await undoButton.count(), 0);
    await query().press('Escape');
    await bar().waitFor({ state: 'detached' });
  });

  test('the Edit menu offers Find only with a project open; the Find button opens the bar', async () => {
    const findState = async () => {
      await page.getByRole('menuitem', { name: 'Edit' }).click();
      const disabled = await page
        .getByRole('menuitem', { name: /^Find…/ })
        .getAttribute('aria-disabled');
      await page.keyboard.press('Escape');
      return disabled === 'true' ? 'disabled' : 'enabled';
    };
    await waitFor(async () => (await findState()) === 'enabled', {
      what: 'Find enabled while writing',
    });

    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 10000 });
    await waitFor(async () => (await findState()) === 'disabled', {
      what: 'Find disabled without a project',
    });

    await page
      .getByRole('button', { name: /Lanterns/ })
      .first()
      .click();
    await page.getByRole('button', { name: 'Snapshot', exact: true }).waitFor({ timeout: 10000 });
    await waitFor(async () => (await findState()) === 'enabled', {
      what: 'Find enabled after reopening',
    });
    await page.getByRole('button', { name: 'Find', exact: true }).click();
    await query().waitFor();
    await query().press('Escape');
    await bar().waitFor({ state: 'detached' });
  });

  test('"Find All Occurrences" searches for the selected text', async () => {
    const first = editor().locator('p').first();
    await waitFor(async () => (await first.textContent()) === 'First line.', {
      what: 'the fourth scene open',
    });
    await first.dblclick({ position: { x: 12, y: 8 } });
    await first.click({ button: 'right', position: { x: 12, y: 8 } });
    await page.getByRole('menuitem', { name: 'Find All Occurrences' }).click();
    await waitFor(async () => (await query().inputValue()) === 'First', {
      what: 'the selected word as the query',
    });
    await waitFor(async () => (await counter().textContent()) === '1 of 1', { what: '"1 of 1"' });
  });
});
