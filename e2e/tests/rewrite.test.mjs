// The rewrite panel against a stand-in language-model service on this machine: a key entered
// through the page's own connection (and never sent back), a passage selected and rewritten
// after the usage confirmation, its diff with counts, Apply to Selection changing only that
// passage, the panel's Undo, the "Before AI rewrite" snapshot, a repeat served without a new
// request, and a cut-off answer that changes nothing. No real service is called.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createProjectFromStartScreen, waitFor } from '../lib/author.mjs';
import { launchBrowser, openPage } from '../lib/browser.mjs';
import { e2eRoot, startServer } from '../lib/server.mjs';

const mockBin =
  process.env.FOLIO_MOCK_BIN ?? path.resolve(e2eRoot, '../build/bin/folio-mock-services');
const KEY = 'sk-ant-e2e-rewrite-0123456789abcdefXYZ';
const FIRST = 'The old house stood still.';
const SECOND = 'Rain fell on the roof.';

/** The mock program: its port, the requests it reported, and replies queued on its input. */
async function startMock() {
  const child = spawn(mockBin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const mock = { requests: [], child };
  let pending = '';
  mock.port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the mock printed no port')), 10000);
    child.once('error', reject);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop() ?? '';
      for (const line of lines) {
        const port = /^mock-services port (\d+)$/.exec(line);
        if (port) {
          clearTimeout(timer);
          resolve(Number(port[1]));
        }
        const request = /^request (\S+) (\S+) (.*)$/.exec(line);
        if (request) {
          mock.requests.push({ service: request[1], target: request[2], shape: request[3] });
        }
      }
    });
  });
  mock.reply = (text, complete = true) => {
    child.stdin.write(`${JSON.stringify({ text, complete })}\n`);
  };
  mock.stop = () => {
    child.stdin.end();
    child.kill('SIGTERM');
  };
  return mock;
}

async function sceneTexts(book) {
  const dir = path.join(book, 'content/body/chapter');
  const names = (await readdir(dir).catch(() => [])).filter((n) => n.endsWith('.md')).sort();
  return Promise.all(names.map((name) => readFile(path.join(dir, name), 'utf8')));
}

describe('the rewrite panel', () => {
  let mock;
  let home;
  let server;
  let browser;
  let page;
  let book;
  /** Every frame the core sent to the page. */
  const frames = [];
  let toCore;
  let keyAnswer = null;

  const editor = () => page.locator('.ProseMirror').first();
  const panel = () => page.locator('.rewrite-panel');
  const paragraphs = () => editor().locator('p').allTextContents();

  /** Selects the second paragraph the way an author does: from its end, Shift+Home. */
  async function selectSecondParagraph() {
    await editor().locator('p').nth(1).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+Home');
    await panel()
      .getByText('5 words selected — actions will run on the selection only.')
      .waitFor({ timeout: 5000 });
  }

  async function rewriteAndContinue() {
    await panel().getByRole('button', { name: 'Rewrite', exact: true }).click();
    const confirm = panel().getByRole('dialog', { name: 'Rewrite' });
    await confirm
      .getByText(
        'This action will use AI tokens, which may incur costs based on your API provider.',
      )
      .waitFor({ timeout: 10000 });
    assert.ok(await confirm.getByLabel("Don't show this again for this project").isVisible());
    await confirm.getByRole('button', { name: 'Continue' }).click();
  }

  before(async () => {
    mock = await startMock();
    home = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-rewrite-'));
    server = await startServer({
      settings: {
        lastProjectDirectory: home,
        aiProvider: 'anthropic',
        aiBaseUrl_anthropic: `http://127.0.0.1:${mock.port}/anthropic`,
      },
    });
    browser = await launchBrowser();
    ({ page } = await openPage(browser.context));
    // The page's own connection to the core, watched: the key goes out on it once, and no
    // frame coming back may carry it.
    await page.routeWebSocket(/\/bridge/, (ws) => {
      const core = ws.connectToServer();
      toCore = core;
      ws.onMessage((message) => core.send(message));
      core.onMessage((message) => {
        const text = String(message);
        frames.push(text);
        if (text.includes('"e2e-key"')) {
          keyAnswer = JSON.parse(text);
          return;
        }
        ws.send(message);
      });
    });
    await page.goto(server.url);
    await page.getByTestId('app-version').waitFor({ timeout: 15000 });
    await createProjectFromStartScreen(page, 'Rain');
    book = path.join(home, 'rain');
    await editor().waitFor({ timeout: 10000 });
    await editor().click();
    await page.keyboard.type(FIRST);
    await page.keyboard.press('Enter');
    await page.keyboard.type(SECOND);
    await waitFor(async () => (await sceneTexts(book)).join('').includes(SECOND), {
      timeoutMs: 20000,
      what: 'the scene on disk',
    });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    mock?.stop();
    if (home) await rm(home, { recursive: true, force: true });
  });

  test('a key is stored through the page and never comes back', async () => {
    toCore.send(
      JSON.stringify({
        type: 'request',
        id: 'e2e-key',
        command: 'aiSettings.saveApiKey',
        args: { provider: 'anthropic', key: KEY },
      }),
    );
    await waitFor(async () => keyAnswer !== null, { what: 'the key to be stored' });
    assert.equal(keyAnswer.result?.stored, true, JSON.stringify(keyAnswer));
    const settings = await readFile(path.join(server.dataDir, 'folioforge-settings.json'), 'utf8');
    assert.ok(!settings.includes(KEY), 'the settings file holds no key');
  });

  test('Mod+Shift+R opens the panel; a passage is rewritten, applied alone and undone', async () => {
    await editor().click();
    await page.keyboard.press('Control+Shift+R');
    await panel().waitFor({ timeout: 5000 });
    await panel()
      .getByText(
        'Select text in the editor to scope an action to a passage, or run on the full scene.',
      )
      .waitFor();
    await selectSecondParagraph();
    mock.reply('Rain hammered the roof.');
    await rewriteAndContinue();
    await panel().getByTestId('rewrite-counts').waitFor({ timeout: 15000 });
    assert.equal(await panel().getByTestId('rewrite-counts').textContent(), '+1 \u22121');
    assert.equal(mock.requests.length, 1);
    assert.equal(mock.requests[0].shape, '[]', 'the request has the documented shape');
    assert.deepEqual(await panel().locator('.rewrite-diff del').allTextContents(), ['fell on ']);
    assert.deepEqual(await panel().locator('.rewrite-diff ins').allTextContents(), ['hammered ']);

    await panel().getByRole('button', { name: 'Apply to Selection' }).click();
    await waitFor(async () => (await paragraphs())[1] === 'Rain hammered the roof.', {
      what: 'the passage replaced',
    });
    assert.deepEqual(await paragraphs(), [FIRST, 'Rain hammered the roof.']);
    await waitFor(async () => (await sceneTexts(book)).join('').includes('Rain hammered'), {
      timeoutMs: 20000,
      what: 'the change on disk',
    });

    await panel().getByRole('button', { name: 'Undo', exact: true }).click();
    await waitFor(async () => (await paragraphs())[1] === SECOND, { what: 'the undo' });
    assert.deepEqual(await paragraphs(), [FIRST, SECOND]);
  });

  test('"Before AI rewrite" is listed among the snapshots', async () => {
    await page.keyboard.press('Control+Shift+S');
    await page.getByText('Before AI rewrite').first().waitFor({ timeout: 10000 });
    await page.keyboard.press('Control+Shift+R');
    await panel().waitFor({ timeout: 5000 });
  });

  test('a repeat on unchanged text adds no request', async () => {
    const before = mock.requests.length;
    await selectSecondParagraph();
    await rewriteAndContinue();
    await panel().getByTestId('rewrite-counts').waitFor({ timeout: 15000 });
    assert.equal(await panel().getByTestId('rewrite-counts').textContent(), '+1 \u22121');
    // Give a stray request time to show up.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(mock.requests.length, before);
  });

  test('a cut-off answer changes nothing', async () => {
    await panel().getByRole('button', { name: 'Dismiss' }).click();
    // The first paragraph this time: a different request, so nothing cached answers it.
    // The formatting toolbar over the selection would take a click, so the selection is made
    // the way a drag makes it: as the document's selection.
    await editor().focus();
    await page.evaluate(() => {
      const first = document.querySelector('.ProseMirror p');
      const range = document.createRange();
      range.selectNodeContents(first);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    });
    await panel()
      .getByText('5 words selected — actions will run on the selection only.')
      .waitFor({ timeout: 5000 });
    mock.reply('The old house', false);
    const before = mock.requests.length;
    await panel().getByRole('button', { name: 'Rewrite', exact: true }).click();
    await panel().getByRole('button', { name: 'Continue' }).click();
    await panel()
      .getByText('The answer was cut off before it finished; nothing was changed.')
      .waitFor({ timeout: 15000 })
      .catch(async (error) => {
        throw new Error(`${error.message}\npanel: ${await panel().innerText()}`);
      });
    assert.equal(mock.requests.length, before + 1);
    assert.equal(await panel().getByRole('button', { name: 'Apply to Selection' }).count(), 0);
    assert.deepEqual(await paragraphs(), [FIRST, SECOND]);
    assert.ok(
      frames.every((frame) => !frame.includes(KEY) && !frame.includes('0123456789abcdef')),
      'no frame to the page carries the key',
    );
    console.log(`requests to the mock: ${mock.requests.length}; to real services: 0`);
  });
});
