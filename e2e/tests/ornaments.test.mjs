// An author decorates a scene: finds an ornament by searching, places it, and brings in two
// ornaments of their own, a PNG and an SVG that carries a script, which must arrive harmless.
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor, waitFor } from '../lib/author.mjs';
import { e2eRoot } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');

// A 1×1 transparent PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);
const HOSTILE_SVG = Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">' +
    '<script>window.__ornamentScriptRan = true</script>' +
    '<circle cx="12" cy="12" r="8" fill="currentColor" onload="window.__ornamentScriptRan = true"/>' +
    '</svg>',
);

async function sceneText(book) {
  const dir = path.join(book, 'content/body/chapter');
  const names = (await readdir(dir).catch(() => [])).filter((name) => name.endsWith('.md')).sort();
  return names.length ? readFile(path.join(dir, names[0]), 'utf8') : '';
}

async function ornamentFiles(book) {
  return readdir(path.join(book, 'assets/ornaments')).catch(() => []);
}

describe('ornaments in a scene', () => {
  let author;
  let home;
  let page;
  let problems;
  const book = () => path.join(home, 'ornamented');

  before(async () => {
    author = await startAuthor({ project: 'Ornamented' });
    ({ home, page, problems } = author);
    await mkdir(screenshots, { recursive: true });
  });

  after(async () => {
    await author?.close();
  });

  test('searches the picker and places the chosen ornament in the scene', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await editor.click();
    await page.keyboard.type('The storm passed.');
    await page.keyboard.press('Control+Alt+KeyO');
    const picker = page.getByRole('dialog', { name: 'Select ornament to insert...' });
    await picker.waitFor();
    await picker.getByPlaceholder('Search ornaments...').fill('fleuron');
    await picker.locator('[data-ornament-id="classic-fleuron"]').click();
    await picker.waitFor({ state: 'detached' });

    const shown = editor.locator('.ornament-block-view[data-ornament-id="classic-fleuron"]');
    await shown.waitFor();
    assert.equal((await shown.textContent()).trim(), '\u2767');
    await waitFor(
      async () => {
        const text = await sceneText(book());
        return text.includes('data-ornament-id="classic-fleuron" data-ornament-size="1"') || text;
      },
      { timeoutMs: 15000, what: 'the ornament in the scene file' },
    );
  });

  test('a selected ornament gets the size toolbar and keeps the new size', async () => {
    const editor = page.locator('.ProseMirror').first();
    await editor.locator('.ornament-block-node').first().click();
    const toolbar = page.getByRole('toolbar', { name: 'Ornament size' });
    await toolbar.waitFor();
    await toolbar.getByRole('button', { name: '150%' }).click();
    await toolbar.getByRole('button', { name: 'Align left' }).click();
    await waitFor(
      async () => {
        const text = await sceneText(book());
        return (
          (text.includes('data-ornament-size="1.5"') &&
            text.includes('data-ornament-align="left"')) ||
          text
        );
      },
      { timeoutMs: 15000, what: 'the new size and alignment in the scene file' },
    );
  });

  test('imports a PNG and an SVG with a script, which arrives without it', async () => {
    const editor = page.locator('.ProseMirror').first();
    // The selected ornament's size toolbar sits over the text; the keyboard leaves it.
    await editor.press('Control+End');
    await page.keyboard.press('Control+Alt+KeyO');
    const picker = page.getByRole('dialog', { name: 'Select ornament to insert...' });
    await picker.waitFor();

    await picker
      .getByLabel('Ornament image file')
      .setInputFiles({ name: 'Oak Leaf.png', mimeType: 'image/png', buffer: PNG });
    const name = picker.getByPlaceholder('Ornament name...');
    assert.equal(await name.inputValue(), 'Oak Leaf');
    await name.press('Enter');
    await picker.getByText('Imported "Oak Leaf".').waitFor();

    await picker
      .getByLabel('Ornament image file')
      .setInputFiles({ name: 'storm.svg', mimeType: 'image/svg+xml', buffer: HOSTILE_SVG });
    await picker.getByPlaceholder('Ornament name...').press('Enter');
    await picker.getByText('Imported "storm".').waitFor();

    const files = await ornamentFiles(book());
    const png = files.find((file) => /^img-[A-Za-z0-9_-]{8}\.png$/.test(file));
    const svg = files.find((file) => /^img-[A-Za-z0-9_-]{8}\.svg$/.test(file));
    assert.ok(png, `a PNG under assets/ornaments: ${files}`);
    assert.ok(svg, `an SVG under assets/ornaments: ${files}`);
    assert.deepEqual(await readFile(path.join(book(), 'assets/ornaments', png)), PNG);
    const stored = await readFile(path.join(book(), 'assets/ornaments', svg), 'utf8');
    assert.doesNotMatch(stored, /<script|onload|__ornamentScriptRan/);
    assert.match(stored, /<circle/);

    // Both are the project's own now; the SVG goes into the scene.
    await picker.getByRole('button', { name: /Custom/ }).waitFor();
    await picker.getByRole('button', { name: 'storm', exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    const svgId = svg.replace(/\.svg$/, '');
    const shown = editor.locator(`.ornament-block-view[data-ornament-id="${svgId}"] img`);
    await shown.waitFor();
    await waitFor(async () => (await shown.evaluate((img) => img.naturalWidth)) > 0, {
      what: 'the imported SVG drawn in the scene',
    });
    assert.equal(await page.evaluate(() => window.__ornamentScriptRan === true), false);

    await waitFor(
      async () => {
        const project = JSON.parse(await readFile(path.join(book(), 'project.json'), 'utf8'));
        const custom = project.settings?.customOrnaments ?? [];
        return (
          (custom.some((o) => o.name === 'Oak Leaf' && o.value === `assets/ornaments/${png}`) &&
            custom.some((o) => o.name === 'storm' && o.value === `assets/ornaments/${svg}`)) ||
          JSON.stringify(custom)
        );
      },
      { timeoutMs: 15000, what: 'both ornaments saved in project.json' },
    );
    await waitFor(async () => (await sceneText(book())).includes(`data-ornament-id="${svgId}"`), {
      timeoutMs: 15000,
      what: 'the imported ornament in the scene file',
    });
    await page.screenshot({ path: path.join(screenshots, 'ornaments.png') });
    assert.deepEqual(problems, []);
  });
});
