// Images of the open project reach the page from the same server, admitted by the cookie that
// opening the printed address sets; nothing outside the project is reachable that way. In
// browser mode the folder pickers are pages of their own, confined to the browsable places.
import assert from 'node:assert/strict';
import { mkdir, readdir, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startAuthor } from '../lib/author.mjs';

// A 1×1 PNG.
const DOT = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==',
  'base64',
);

async function waitFor(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`Timed out waiting for ${what}.`);
}

describe('project files in browser mode', () => {
  let author;
  let home;
  let server;
  let page;
  const book = () => path.join(home, 'Books', 'the-map');
  const origin = () => new URL(server.url).origin;

  before(async () => {
    author = await startAuthor({
      prefix: 'folioforge-e2e-assets-',
      settings: (home) => ({ lastProjectDirectory: path.join(home, 'Books'), browseRoots: [home] }),
      prepare: async (home) => {
        await mkdir(path.join(home, 'Books'), { recursive: true });
        await mkdir(path.join(home, 'outside'), { recursive: true });
        await writeFile(path.join(home, 'outside', 'secret.png'), DOT);
      },
    });
    ({ home, server, page } = author);
  });

  after(async () => {
    await author?.close();
  });

  test('the New Project location is chosen in the page', async () => {
    await page.getByRole('button', { name: /Create Project/ }).click();
    const dialog = page.getByRole('dialog', { name: 'New Project' });
    await dialog.getByPlaceholder('My Book Title').fill('The Map');
    await dialog.getByRole('button', { name: 'Browse…' }).click();

    const picker = page.getByRole('dialog', { name: 'Select Project Location' });
    await picker.waitFor({ timeout: 10000 });
    // It starts in the last project folder and shows folders only.
    const folder = picker.getByRole('textbox', { name: 'Folder' });
    await waitFor(
      async () => (await folder.inputValue()) === path.join(home, 'Books'),
      'the start folder',
    );
    await picker.getByRole('button', { name: 'Enclosing folder' }).click();
    await picker.getByRole('button', { name: /outside/ }).waitFor();
    await picker.getByRole('button', { name: /Books/ }).click();
    await picker.getByRole('button', { name: 'Choose Folder' }).click();
    await picker.waitFor({ state: 'detached' });

    await dialog.getByRole('button', { name: 'Create' }).click();
    await page.getByTestId('save-status').waitFor({ timeout: 10000 });
    assert.ok((await readdir(book())).includes('project.json'));
  });

  test('an image of the project loads in the page and nothing else does', async () => {
    await mkdir(path.join(book(), 'assets', 'images'), { recursive: true });
    await writeFile(path.join(book(), 'assets', 'images', 'a dot.png'), DOT);
    await symlink(
      path.join(home, 'outside', 'secret.png'),
      path.join(book(), 'assets', 'images', 'link.png'),
    );

    const loaded = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(image.naturalWidth);
          image.onerror = () => resolve(-1);
          image.src = '/project/assets/images/a%20dot.png';
        }),
    );
    assert.equal(loaded, 1);

    const answers = await page.evaluate(async () => {
      const status = async (url) => (await fetch(url, { cache: 'no-store' })).status;
      return {
        type: (await fetch('/project/assets/images/a%20dot.png')).headers.get('content-type'),
        link: await status('/project/assets/images/link.png'),
        up: await status('/project/assets/images/%2e%2e/%2e%2e/%2e%2e/%2e%2e/outside/secret.png'),
        folder: await status('/project/assets/images'),
        cookieVisible: document.cookie.includes('folio_token'),
      };
    });
    assert.deepEqual(answers, {
      type: 'image/png',
      link: 404,
      up: 404,
      folder: 404,
      cookieVisible: false,
    });

    // Without the page's cookie or the token the same address is refused.
    const bare = await fetch(`${origin()}/project/assets/images/a%20dot.png`);
    assert.equal(bare.status, 403);
  });
});
