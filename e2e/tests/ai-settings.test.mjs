// The AI settings screen with the author's own key, on a machine without a keyring: the key
// goes to the core once and never comes back to the page, not even inside a frame; the screen
// then shows only that a key is stored, says it is kept until Folioforge quits, and no file
// ever holds it.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createProjectFromStartScreen, waitFor } from '../lib/author.mjs';
import { launchBrowser, openPage } from '../lib/browser.mjs';
import { startServer } from '../lib/server.mjs';

const KEY = `sk-ant-api03-e2e-${randomBytes(16).toString('hex')}`;
const MASKED = '••••••••••••••••';
const MEMORY_ONLY = 'No system keyring is available; this key is kept until Folioforge quits.';

/** Every file below `dir`, with its text. */
async function filesBelow(dir) {
  const out = [];
  for (const entry of await readdir(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath, entry.name);
    out.push({ file, text: await readFile(file, 'latin1') });
  }
  return out;
}

const frameText = (frame) =>
  typeof frame.payload === 'string' ? frame.payload : Buffer.from(frame.payload).toString('utf8');

describe('the AI settings with the author’s key', () => {
  let home;
  let dataDir;
  let server;
  let browser;
  let page;
  let problems;
  const received = [];
  const sent = [];
  let sockets = 0;

  before(async () => {
    home = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-aikey-'));
    dataDir = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-aikey-data-'));
    server = await startServer({
      dataDir,
      settings: { lastProjectDirectory: home },
      // No session bus, whatever the machine running the test has: keys stay in memory.
      env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-bus')}` },
    });
    browser = await launchBrowser();
    ({ page, problems } = await openPage(browser.context));
    // Listening before the page loads, so the first frame of the connection is seen too.
    page.on('websocket', (socket) => {
      sockets += 1;
      socket.on('framereceived', (frame) => received.push(frameText(frame)));
      socket.on('framesent', (frame) => sent.push(frameText(frame)));
    });
    await page.goto(server.url);
    await page.getByTestId('app-version').waitFor({ timeout: 15000 });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(home, { recursive: true, force: true });
  });

  const openAISettings = async () => {
    await page.keyboard.press('Control+Comma');
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    await settings
      .getByRole('navigation', { name: 'Categories' })
      .getByRole('button', { name: 'AI Writing' })
      .click();
    const group = settings
      .getByRole('region', { name: 'AI Writing' })
      .getByRole('group', { name: 'AI Configuration' });
    await group.getByRole('combobox', { name: 'Provider' }).waitFor();
    return { settings, group };
  };

  test('a key entered goes in once and never comes back to the page', async () => {
    const { settings, group } = await openAISettings();
    const field = group.getByLabel('API Key', { exact: true });
    assert.equal(await field.getAttribute('placeholder'), 'sk-ant-...');
    await group.getByText('Your key is stored locally and never sent to our servers.').waitFor();

    await field.fill(KEY);
    await field.press('Enter');
    await group.getByText(MEMORY_ONLY).waitFor();
    await waitFor(async () => (await field.getAttribute('placeholder')) === MASKED, {
      what: 'the masked placeholder',
    });
    assert.equal(await field.inputValue(), '');
    assert.equal((await page.content()).includes(KEY), false);

    await settings.getByRole('button', { name: 'Done' }).click();
    await settings.waitFor({ state: 'detached' });
    const again = await openAISettings();
    const reopened = again.group.getByLabel('API Key', { exact: true });
    await waitFor(async () => (await reopened.getAttribute('placeholder')) === MASKED, {
      what: 'the masked placeholder after reopening',
    });
    assert.equal(await reopened.inputValue(), '');
    await again.group.getByText(MEMORY_ONLY).waitFor();
    await again.settings.getByRole('button', { name: 'Done' }).click();

    assert.equal(sockets, 1);
    assert.ok(received.length > 5, `only ${received.length} frames were received`);
    // The page sent the key exactly once; the core sent no part of it back.
    assert.equal(sent.filter((f) => f.includes(KEY)).length, 1);
    const tail = KEY.slice(-12);
    const leaks = received.filter((f) => f.includes(KEY) || f.includes(tail));
    assert.deepEqual(leaks, []);
    assert.deepEqual(problems, []);
  });

  test('with a project open, "Confirm before running AI analysis" is the project’s choice', async () => {
    await createProjectFromStartScreen(page, 'Key Book');
    const { settings, group } = await openAISettings();
    const box = group.getByRole('checkbox', { name: 'Confirm before running AI analysis' });
    assert.equal(await box.isChecked(), true);
    await group.getByText('Confirm before running AI analysis').click();
    await waitFor(async () => !(await box.isChecked()), { what: 'the box unticked' });
    await settings.getByRole('button', { name: 'Done' }).click();
    await page.keyboard.press('Control+s');
    const manifest = path.join(home, 'key-book', 'project.json');
    await waitFor(
      async () => {
        const project = JSON.parse(await readFile(manifest, 'utf8'));
        return project.settings?.ai?.skipCostConfirm === true || JSON.stringify(project.settings);
      },
      { timeoutMs: 15000, what: 'skipCostConfirm in project.json' },
    );
  });

  test('no file the run wrote holds the key', async () => {
    await server.stop();
    server = null;
    const files = [...(await filesBelow(dataDir)), ...(await filesBelow(home))];
    assert.ok(files.some((f) => f.file.endsWith('folioforge-settings.json')));
    const holding = files.filter((f) => f.text.includes(KEY)).map((f) => f.file);
    assert.deepEqual(holding, []);
  });
});
