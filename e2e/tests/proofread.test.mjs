// Proofreading as an author meets it: Ctrl+Alt+G opens the panel beside the scene, the rules
// find a wrong article at once (no key for any model is set), "Fix" corrects it in the text,
// and Ctrl+Z brings the original back in one step.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';

describe('proofreading', () => {
  let author;
  let page;

  before(async () => {
    author = await startAuthor({ project: 'Proof Marks' });
    ({ page } = author);
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
  });

  after(async () => {
    await author?.close();
  });

  const editorText = () => page.locator('.ProseMirror').first().textContent();

  test('Ctrl+Alt+G opens "Proofread"; "a apple" is listed with "→ an"; "Fix", then Ctrl+Z', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.type('She bought a apple.');
    await page.keyboard.press('Control+Alt+g');
    const panel = page.getByRole('complementary', { name: 'Proofread' });
    await panel.getByRole('heading', { name: /Proofread/ }).waitFor({ timeout: 5000 });

    const card = panel.locator('[data-proofread-card]').filter({ hasText: 'Article Usage' });
    await card.waitFor({ timeout: 5000 });
    assert.match(await card.textContent(), /→ an/);
    assert.match(await panel.textContent(), /1 issue found/);
    // The marker is drawn over the article with its category and message.
    const marker = page.locator('.ProseMirror .proofread-marker-warning');
    await marker.waitFor({ timeout: 5000 });
    assert.equal(await marker.textContent(), 'a');
    assert.match(await marker.getAttribute('title'), /^Article Usage: /);
    assert.match(
      await page.locator('footer.status-bar').textContent(),
      /Proofread: On \(Ctrl\+Alt\+G\)/,
    );

    await card.getByRole('button', { name: 'Fix' }).click();
    await waitFor(async () => (await editorText()) === 'She bought an apple.', {
      what: 'the fixed text',
    });
    await waitFor(async () => (await panel.locator('[data-proofread-card]').count()) === 0, {
      what: 'the card gone after the fix',
    });

    await editor.click();
    await page.keyboard.press('Control+z');
    await waitFor(async () => (await editorText()) === 'She bought a apple.', {
      what: 'the original text after undo',
    });
    // The rules read the scene again after the edit pause and the finding is back.
    await card.waitFor({ timeout: 5000 });
  });

  test('Ctrl+Alt+G again closes the panel and its markers', async () => {
    await page.keyboard.press('Control+Alt+g');
    await waitFor(async () => (await page.locator('.proofread-marker').count()) === 0, {
      what: 'markers removed',
    });
    assert.equal(await page.getByRole('complementary', { name: 'Proofread' }).count(), 0);
  });

  test('the panel lists the words the spelling layer underlines', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' The wrod was out.');
    await page.locator('.ProseMirror .spelling-marker[data-spelling-word="wrod"]').waitFor({
      timeout: 10000,
    });
    await page.keyboard.press('Control+Alt+g');
    const panel = page.getByRole('complementary', { name: 'Proofread' });
    const card = panel.locator('[data-proofread-card]').filter({ hasText: 'wrod' });
    await card.waitFor({ timeout: 5000 });
    assert.match(await card.textContent(), /Spelling/);
    await panel.locator('[data-proofread-card]').filter({ hasText: 'Article Usage' }).waitFor();
    assert.match(await panel.textContent(), /2 issues found/);
  });
});
