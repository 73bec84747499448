// Spelling as an author meets it: a misspelt word gets its wavy mark while typing, the context
// menu on the mark offers the fix and the dictionary actions, and "Add to Dictionary" takes the
// mark away and writes the project's dictionary file.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';

/** The dictionary file of the one project in `home` (the folder holding a project.json). */
function dictionaryFileOf(home) {
  for (const entry of readdirSync(home, { withFileTypes: true })) {
    const folder = path.join(home, entry.name);
    if (entry.isDirectory() && existsSync(path.join(folder, 'project.json'))) {
      return path.join(folder, 'reference/dictionary.json');
    }
  }
  throw new Error(`no project in ${home}`);
}

describe('spell checking in the editor', () => {
  let author;
  let home;
  let page;

  before(async () => {
    author = await startAuthor({ project: 'Spelling Bee' });
    ({ home, page } = author);
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
  });

  after(async () => {
    await author?.close();
  });

  async function markerBox(word) {
    const marker = page.locator(`.spelling-marker[data-spelling-word="${word}"]`).first();
    await marker.waitFor({ timeout: 10000 });
    const box = await marker.boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  test('"teh" is marked and its menu offers "the", "Add to Dictionary" and "Ignore All"', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.type('She saw teh zorbleflax by the sea.');
    const at = await markerBox('teh');
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await page.getByRole('menuitem', { name: 'the', exact: true }).waitFor({ timeout: 10000 });
    await page.getByRole('menuitem', { name: 'Add to Dictionary' }).waitFor();
    await page.getByRole('menuitem', { name: 'Ignore All' }).waitFor();
    await page.getByRole('menuitem', { name: 'the', exact: true }).click();
    await waitFor(async () => (await editor.textContent()).includes('She saw the zorbleflax'), {
      what: 'the suggestion in the text',
    });
    assert.equal(await page.locator('.spelling-marker[data-spelling-word="teh"]').count(), 0);
    // One undo step brings the word back.
    await page.keyboard.press('Control+z');
    await waitFor(async () => (await editor.textContent()).includes('She saw teh zorbleflax'), {
      what: 'the undone replacement',
    });
  });

  test('"Add to Dictionary" removes the mark and writes the dictionary file', async () => {
    const at = await markerBox('zorbleflax');
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Add to Dictionary' }).click();
    await waitFor(
      async () =>
        (await page.locator('.spelling-marker[data-spelling-word="zorbleflax"]').count()) === 0,
      { what: 'the mark gone' },
    );
    const dictionaryFile = () => dictionaryFileOf(home);
    let saved = null;
    await waitFor(
      async () => {
        saved = await readFile(dictionaryFile(), 'utf8').then(JSON.parse, () => null);
        return saved !== null;
      },
      { what: 'the dictionary file' },
    );
    assert.deepEqual(saved, { version: 1, words: ['zorbleflax'] });
    // The other misspelling keeps its mark.
    assert.equal(await page.locator('.spelling-marker[data-spelling-word="teh"]').count(), 1);
  });

  test('"Ignore All" removes every mark of the word and writes nothing', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Grumblewort and grumblewort.');
    await waitFor(
      async () =>
        (await page.locator('.spelling-marker[data-spelling-word="grumblewort"]').count()) === 1,
      { what: 'the lower-case mark' },
    );
    const at = await markerBox('Grumblewort');
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Ignore All' }).click();
    await waitFor(
      async () =>
        (await page
          .locator(
            '.spelling-marker[data-spelling-word="Grumblewort"], .spelling-marker[data-spelling-word="grumblewort"]',
          )
          .count()) === 0,
      { what: 'both marks gone' },
    );
    const saved = await readFile(dictionaryFileOf(home), 'utf8').then(JSON.parse);
    assert.deepEqual(saved.words, ['zorbleflax']);
  });
});
