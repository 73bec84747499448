import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import WebSocket from 'ws';
import { launchBrowser, openPage } from '../lib/browser.mjs';
import { e2eRoot, startServer } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');
const REFUSED =
  'This page could not connect to Folioforge. Open the address that `folioforge serve` printed.';
const BUSY = 'Folioforge is already open in another browser tab.';

/** Opens a raw bridge socket and reports whether the server let it in, and with which status. */
function rawSocket(url, headers = {}) {
  return new Promise((resolve) => {
    const socket = new WebSocket(url, { headers });
    socket.once('open', () => {
      socket.close();
      resolve({ opened: true });
    });
    socket.once('unexpected-response', (_request, response) => {
      resolve({ opened: false, status: response.statusCode });
      socket.terminate();
    });
    socket.once('error', (error) => resolve({ opened: false, error: error.message }));
  });
}

async function waitForShell(page) {
  await page.getByTestId('app-version').waitFor({ timeout: 15000 });
}

describe('browser mode', () => {
  let server;
  let browser;
  let main;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    main = await openPage(browser.context);
    await main.page.goto(server.url);
    await waitForShell(main.page);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('renders the start screen with the version the host reports', async () => {
    const { page } = main;
    assert.equal(await page.title(), 'Folioforge');
    assert.equal(await page.getByTestId('app-version').textContent(), 'Version 0.3.15');
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Welcome to Folioforge');
    // The token leaves the address bar once read.
    assert.ok(!page.url().includes('token='), `token still in ${page.url()}`);
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'dark');
  });

  test('a reload keeps the connection without the token in the address', async () => {
    const { page } = main;
    await page.reload();
    await waitForShell(page);
    assert.equal(await page.getByTestId('app-version').textContent(), 'Version 0.3.15');
  });

  test('the menu bar has the six submenus and Help → About opens the About dialog', async () => {
    const { page } = main;
    const tops = page.locator('[role="menubar"] > div > [role="menuitem"]');
    assert.deepEqual(await tops.allTextContents(), [
      'Folioforge',
      'File',
      'Edit',
      'View',
      'Window',
      'Help',
    ]);
    await page.getByRole('menuitem', { name: 'File' }).click();
    const save = page.getByRole('menuitem', { name: /^Save/ });
    assert.match(await save.textContent(), /Save\s*Ctrl\+S/);
    await page.keyboard.press('Escape');

    await page.getByRole('menuitem', { name: 'Help' }).click();
    const updates = page.getByRole('menuitem', { name: /Check for Updates/ });
    assert.equal(await updates.getAttribute('aria-disabled'), 'true');
    await page.getByRole('menuitem', { name: 'About Folioforge' }).click();
    const about = page.getByRole('dialog', { name: 'About Folioforge' });
    await about.waitFor();
    assert.match(await about.textContent(), /Version 0\.3\.15/);
    await mkdir(screenshots, { recursive: true });
    await page.screenshot({ path: path.join(screenshots, 'browser-about.png') });
    await page.keyboard.press('Escape');
    await about.waitFor({ state: 'detached' });
  });

  test('accelerators work in the page and disabled items stay silent', async () => {
    const { page } = main;
    await page.evaluate(() => {
      window.__menuIds = [];
      window.addEventListener('shell-menu', (event) => window.__menuIds.push(event.detail));
    });
    await page.keyboard.press('Control+S');
    await page.keyboard.press('Control+F'); // Find starts disabled.
    await page.keyboard.press('Control+Shift+O');
    assert.deepEqual(await page.evaluate(() => window.__menuIds), ['save', 'restore_from_archive']);
    // Restore from Archive asks for the archive in the page's own file browser.
    const picker = page.getByRole('dialog', { name: 'Select Project Archive' });
    await picker.waitFor();
    await page.keyboard.press('Escape');
    await picker.waitFor({ state: 'detached' });

    await page.keyboard.press('Control+Shift+Period');
    const feedback = page.getByRole('dialog', { name: 'Send Feedback' });
    await feedback.waitFor();
    await page.keyboard.press('Escape');
    await feedback.waitFor({ state: 'detached' });
  });

  test('screenshots in the dark and the light theme', async () => {
    const { page } = main;
    await mkdir(screenshots, { recursive: true });
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const dark = await background();
    await page.screenshot({ path: path.join(screenshots, 'browser-dark.png') });

    // Preferences… (Mod+,) opens the settings with the appearance switch.
    await page.keyboard.press('Control+Comma');
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    await settings.getByRole('radio', { name: 'Light' }).check();
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'light');
    assert.notEqual(await background(), dark);
    await page.screenshot({ path: path.join(screenshots, 'browser-settings-light.png') });
    await page.keyboard.press('Escape');
    await settings.waitFor({ state: 'detached' });
    await page.screenshot({ path: path.join(screenshots, 'browser-light.png') });

    await page.getByRole('menuitem', { name: 'Edit' }).click();
    await page.screenshot({ path: path.join(screenshots, 'browser-light-menu.png') });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+Comma');
    await settings.getByRole('radio', { name: 'Dark' }).check();
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'dark');
    await page.keyboard.press('Escape');
  });

  test('a page with a wrong token is refused and says so', async () => {
    const { page } = await openPage(browser.context);
    try {
      await page.goto(`${server.origin}/?token=not-the-token`);
      await page.getByText(REFUSED).waitFor({ timeout: 15000 });
    } finally {
      await page.close();
    }
  });

  test('the page logged no errors while it worked', () => {
    assert.deepEqual(main.problems, []);
  });
  test('a second client is refused while the first is connected, and gets in after', async () => {
    const socket = await rawSocket(`ws://127.0.0.1:${server.port}/bridge?token=${server.token}`, {
      Origin: server.origin,
    });
    assert.equal(socket.opened, false);
    assert.equal(socket.status, 409);

    const second = await openPage(browser.context);
    try {
      await second.page.goto(server.url);
      await second.page.getByText(BUSY).waitFor({ timeout: 15000 });

      await main.page.close();
      await second.page.getByRole('button', { name: 'Try Again' }).click();
      await waitForShell(second.page);
      main = second;
    } catch (error) {
      await second.page.close();
      throw error;
    }
  });
});

describe('the bridge socket, with no page connected', () => {
  let server;

  before(async () => {
    server = await startServer();
  });

  after(async () => {
    await server?.stop();
  });

  test('refuses a wrong token, a missing token and a foreign origin', async () => {
    const bridge = `ws://127.0.0.1:${server.port}/bridge`;
    const wrongToken = await rawSocket(`${bridge}?token=wrong`, { Origin: server.origin });
    assert.deepEqual(wrongToken, { opened: false, status: 403 });

    const noToken = await rawSocket(bridge, { Origin: server.origin });
    assert.deepEqual(noToken, { opened: false, status: 403 });

    const foreign = await rawSocket(`${bridge}?token=${server.token}`, {
      Origin: 'http://evil.example',
    });
    assert.deepEqual(foreign, { opened: false, status: 403 });

    // The same token from the page's own origin gets in, so the refusals above mean something.
    const own = await rawSocket(`${bridge}?token=${server.token}`, { Origin: server.origin });
    assert.deepEqual(own, { opened: true });
  });
});

describe('the end of a session', () => {
  test('File → Exit stops the server and leaves a calm page', async () => {
    const server = await startServer();
    const browser = await launchBrowser();
    try {
      const { page, problems } = await openPage(browser.context);
      await page.goto(server.url);
      await waitForShell(page);
      await page.getByRole('menuitem', { name: 'File' }).click();
      await page.getByRole('menuitem', { name: /^Exit/ }).click();
      await page.getByText('Folioforge has stopped.').waitFor({ timeout: 10000 });
      assert.ok(await page.getByText('You can close this tab.').isVisible());
      const exit = await Promise.race([
        server.exited,
        new Promise((resolve) => setTimeout(() => resolve('still running'), 10000)),
      ]);
      assert.deepEqual(exit, { code: 0, signal: null });
      assert.deepEqual(problems, []);
    } finally {
      await browser.close();
      await server.stop();
    }
  });

  test('a server that goes away leaves a page that says so', async () => {
    const server = await startServer();
    const browser = await launchBrowser();
    try {
      const { page } = await openPage(browser.context);
      await page.goto(server.url);
      await waitForShell(page);
      await server.stop();
      await page.getByText('The connection to Folioforge was lost').waitFor({ timeout: 10000 });
      assert.ok(await page.getByRole('button', { name: 'Reload' }).isVisible());
    } finally {
      await browser.close();
      await server.stop();
    }
  });
});
