// The workspace's frame as an author meets it: the rail, the right-hand panels with their own
// titles, the chapter's own ornaments under "Details", the window keys and quick open.
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

/** The text of every chapter's _meta.yaml in the project. */
async function chapterMeta(book) {
  const body = path.join(book, 'content/body');
  const dirs = (await readdir(body).catch(() => [])).sort();
  const texts = await Promise.all(
    dirs.map((dir) => readFile(path.join(body, dir, '_meta.yaml'), 'utf8').catch(() => '')),
  );
  return texts.join('\n');
}

describe('workspace panels, keys and quick open', () => {
  let author;
  let home;
  let page;
  let problems;
  const book = () => path.join(home, 'panels');

  before(async () => {
    author = await startAuthor({ project: 'Panels' });
    ({ home, page, problems } = author);
    await mkdir(screenshots, { recursive: true });
    await page.locator('.ProseMirror').first().waitFor({ timeout: 10000 });
  });

  after(async () => {
    await author?.close();
  });

  test('the rail shows the items whose views exist, and Guidance in its footer', async () => {
    const rail = page.getByRole('navigation', { name: 'Workspace' });
    await rail.getByRole('button', { name: 'Manuscript' }).waitFor();
    await rail.getByRole('button', { name: 'Structure' }).waitFor();
    await rail.getByRole('button', { name: 'Notebook' }).waitFor();
    for (const absent of ['Insights', 'Style', 'Marketing']) {
      assert.equal(await rail.getByRole('button', { name: absent }).count(), 0, absent);
    }
    await rail.getByRole('button', { name: 'Guidance' }).click();
    const guidance = page.getByRole('complementary', { name: 'Guidance' });
    await guidance.getByRole('heading', { name: 'Guidance' }).waitFor();
    await guidance.getByText('Writing', { exact: true }).waitFor();
    await guidance.getByRole('button', { name: 'Keyboard Shortcuts' }).waitFor();
    assert.equal(await guidance.getByText('Ctrl+Shift+M', { exact: true }).count(), 1);
    await guidance.screenshot({ path: path.join(screenshots, 'guidance.png') });
    const box = await guidance.boundingBox();
    assert.equal(Math.round(box.width), 320);
  });

  test('each panel carries its own title', async () => {
    await page.keyboard.press('Control+Shift+KeyS');
    const snapshots = page.getByRole('complementary', { name: 'Snapshots' });
    await snapshots.getByRole('heading', { name: 'Snapshots' }).waitFor();
    assert.equal(await page.getByRole('complementary', { name: 'Guidance' }).count(), 0);
    await page.keyboard.press('Control+Shift+KeyS');
    await snapshots.waitFor({ state: 'detached' });
  });

  test('Details: a chapter takes an ornament of its own above its title, then the book defaults again', async () => {
    await page.keyboard.press('Control+Shift+KeyM');
    const details = page.getByRole('complementary', { name: 'Details' });
    await details.getByRole('heading', { name: 'Details' }).waitFor();
    assert.equal(Math.round((await details.boundingBox()).width), 320);
    // Closed at first.
    const section = details.getByRole('button', { name: 'Chapter Ornaments' });
    assert.equal(await section.getAttribute('aria-expanded'), 'false');
    assert.equal(await details.getByText('Using book defaults').count(), 0);
    await section.click();
    await details.getByText('Using book defaults').waitFor();
    await details.getByText('Chapter Title').waitFor();
    await details.getByText('Scene Break').waitFor();

    await details.getByRole('button', { name: 'Above ornament' }).click();
    const popup = page.locator('.ornament-picker-popup');
    await popup.getByPlaceholder('Search ornaments...').fill('fleuron');
    await popup.locator('[data-ornament-id="classic-fleuron"]').click();
    await popup.waitFor({ state: 'detached' });
    await details.getByText('Custom ornaments').waitFor();
    await details.getByText('Flip horizontal').waitFor();
    await details.getByRole('button', { name: 'Above ornament' }).getByText('Fleuron').waitFor();
    await page.keyboard.press('Control+s');
    await waitFor(
      async () => {
        const meta = await chapterMeta(book());
        return /ornamentAbove: classic-fleuron/.test(meta) || meta;
      },
      { timeoutMs: 15000, what: 'the override in the chapter file' },
    );
    await details.screenshot({ path: path.join(screenshots, 'chapter-ornaments.png') });

    await details.getByRole('button', { name: 'Reset to defaults' }).click();
    await details.getByText('Using book defaults').waitFor();
    await page.keyboard.press('Control+s');
    await waitFor(
      async () => {
        const meta = await chapterMeta(book());
        return !/ornamentAbove/.test(meta) || meta;
      },
      { timeoutMs: 15000, what: 'the chapter file without the override' },
    );
    await page.keyboard.press('Control+Shift+KeyM');
    await details.waitFor({ state: 'detached' });
  });

  test('the window keys: next and previous scene, toolbar, split orientation, Escape', async () => {
    const scenes = page.locator('.tree-row--scene');
    await page.getByRole('button', { name: '+ Add Scene' }).click();
    await waitFor(async () => (await scenes.count()) === 2 || (await scenes.count()), {
      what: 'two scene rows',
    });
    const active = () => page.locator('.tree-row--scene.is-active').textContent();
    const before = await active();
    await page.keyboard.press('Control+Shift+BracketLeft');
    await waitFor(async () => (await active()) !== before || (await active()), {
      what: 'the previous scene',
    });
    assert.match(await active(), /Scene 1/);
    await page.keyboard.press('Control+Shift+BracketRight');
    await waitFor(async () => /Scene 2/.test(await active()) || (await active()), {
      what: 'the next scene',
    });
    // Nothing after the last scene.
    await page.keyboard.press('Control+Shift+BracketRight');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.match(await active(), /Scene 2/);

    const typewriter = page.getByRole('button', { name: 'Typewriter' });
    await typewriter.waitFor();
    await page.keyboard.press('Control+Shift+KeyT');
    await typewriter.waitFor({ state: 'hidden' });
    await page.keyboard.press('Control+Shift+KeyT');
    await typewriter.waitFor();

    await page.getByRole('button', { name: 'Split' }).click();
    await page.locator('.split--vertical').waitFor();
    await page.keyboard.press('Control+Shift+Backslash');
    await page.locator('.split--horizontal').waitFor();
    await page.getByRole('button', { name: 'Split' }).click();

    // Escape leaves focus mode, also while the author is typing in the scene.
    await page.getByRole('button', { name: 'Focus', exact: true }).click();
    await page.locator('.workspace--focus').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('.workspace--focus').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Focus', exact: true }).click();
    await page.locator('.workspace--focus').waitFor();
    await page.locator('.ProseMirror').first().click();
    await page.keyboard.press('Escape');
    await page.locator('.workspace--focus').waitFor({ state: 'detached' });
  });

  test('quick open says when nothing matches and lists front and back matter', async () => {
    await page.keyboard.press('Control+p');
    const box = page.getByRole('dialog', { name: 'Quick open' });
    const input = box.getByPlaceholder('Jump to scene, chapter, character…');
    await input.fill('zzqx nonsense');
    await box.getByText('No results found').waitFor();
    await input.press('Escape');
    await box.waitFor({ state: 'detached' });

    // A dedication in the front matter is found by its type and opened from the list.
    await page.getByRole('button', { name: /^Front Matter/ }).click();
    await page.getByRole('button', { name: '+ Add Front Matter' }).click();
    await page.getByRole('menu').getByRole('menuitem').first().click();
    await page.getByRole('button', { name: /^Body Matter/ }).click();
    await page.keyboard.press('Control+p');
    await input.fill('front matter');
    const found = box.getByRole('option');
    await found.first().waitFor();
    assert.match(await found.first().textContent(), /Front Matter/);
    await input.press('Enter');
    await box.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: /^Front Matter/ }).click();
    await waitFor(async () => (await page.locator('.tree-row.is-active').count()) > 0, {
      what: 'the section to be chosen',
    });
  });

  test('screenshots of the workspace in the light and the dark theme', async () => {
    await page.getByRole('button', { name: /^Body Matter/ }).click();
    await page.locator('.tree-row--chapter .tree-row__main').first().click();
    await page.locator('.tree-row--scene .tree-row__main').first().click();
    const editor = page.locator('.ProseMirror').first();
    await editor.click();
    await page.keyboard.type('The lamps were lit along the harbour wall when the boat came in.');
    await page.keyboard.press('Control+Shift+KeyM');
    const details = page.getByRole('complementary', { name: 'Details' });
    await details.getByRole('button', { name: 'Chapter Ornaments' }).click();
    await details.getByText('Using book defaults').waitFor();
    await details.getByText(/\(book\)$/).first().waitFor();
    await page.screenshot({ path: path.join(screenshots, 'workspace-dark.png') });
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'light';
    });
    // Let the colours finish their transition.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await page.screenshot({ path: path.join(screenshots, 'workspace-light.png') });
    await page.evaluate(() => {
      document.documentElement.dataset.theme = 'dark';
    });
    assert.deepEqual(problems, []);
  });
});
