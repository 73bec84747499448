// An author types without pause while the process is killed with SIGKILL at random moments,
// some of them in the middle of a journal append. After every kill the project still loads
// (`folioforge check`), and on reopening the text is what was typed, in order, less at most
// the last second before the kill.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createProjectFromStartScreen } from '../lib/author.mjs';
import { launchBrowser, openPage } from '../lib/browser.mjs';
import { folioforgeBin, startServer } from '../lib/server.mjs';

const KILLS = 20;
const SEED = Number(process.env.FOLIOFORGE_KILL_SEED ?? 20270103);
/** The kills that come from inside a journal append rather than from outside. */
const CUT_KILLS = new Set([4, 9, 13, 18]);
const MAX_LOST_MS = 1000;

/** A small seeded generator (mulberry32), so a failing run can be repeated. */
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('killed while typing', () => {
  const random = generator(SEED);
  let home;
  let dataDir;
  let browser;
  let typed = '';
  let word = 0;
  /** The keys of the last run before its kill: the length of `typed` after each, and when. */
  let lastRun = null;
  const lostMs = [];
  const book = () => path.join(home, 'kill-test');

  before(async () => {
    home = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-home-'));
    dataDir = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-data-'));
    browser = await launchBrowser();
  });

  after(async () => {
    console.log(`seed ${SEED}; typing lost per kill (ms): ${lostMs.join(', ')}`);
    await browser?.close();
    if (home) await rm(home, { recursive: true, force: true });
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  async function start(env = {}) {
    const first = lastRun === null && typed === '';
    const server = await startServer({
      dataDir,
      env,
      settings: first ? { lastProjectDirectory: home } : null,
    });
    const { page } = await openPage(browser.context);
    await page.goto(server.url);
    await page.getByTestId('app-version').waitFor({ timeout: 15000 });
    return { server, page };
  }

  /** Reopens the book and checks what came back against what was typed before the kill. */
  async function reopenAndCheck(page) {
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: /Kill Test/ }).first().click();
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 15000 });
    const notice = page.getByRole('dialog', { name: 'Unsaved text recovered' });
    if (await notice.isVisible().catch(() => false)) {
      assert.match(
        await notice.textContent(),
        /Recovered the text of 1 scenes that had not been saved when Folioforge last closed\./,
      );
      await notice.getByRole('button', { name: 'OK' }).click();
    }
    await sleep(300); // a recovery notice may come with the first state
    if (await notice.isVisible().catch(() => false)) await notice.getByRole('button', { name: 'OK' }).click();
    const text = (await editor.textContent()).trimEnd();
    assert.ok(typed.startsWith(text), `not an in-order prefix of the typing:\n${text}\n---\n${typed}`);
    const { keys, killedAt, verified } = lastRun;
    // What came back at the last reopen is never lost: only typing of the last run may be.
    assert.ok(
      text.length >= verified,
      `lost text that had already come back (${text.length} of ${verified} characters)`,
    );
    const firstLost = keys.find((k) => k.length > text.length && k.at <= killedAt);
    const lost = firstLost ? killedAt - firstLost.at : 0;
    lostMs.push(lost);
    assert.ok(lost <= MAX_LOST_MS, `lost the last ${lost} ms of typing (${text.length} of ${typed.length})`);
    typed = text;
    return editor;
  }

  /** Types words until the server is gone; answers the keys typed while it ran. */
  async function typeUntilKilled(server, page, editor, cut) {
    const verified = typed.length;
    await editor.click();
    await page.keyboard.press('Control+End');
    let killedAt = null;
    void server.exited.then(() => {
      killedAt ??= Date.now();
    });
    const killAfter = cut ? 8000 : 700 + Math.floor(random() * 2300);
    const timer = setTimeout(() => {
      killedAt = Date.now();
      server.process.kill('SIGKILL');
    }, killAfter);
    const keys = [];
    try {
      while (killedAt === null) {
        word += 1;
        const chunk = typed === '' ? `w${word}` : ` w${word}`;
        for (const ch of chunk) {
          if (killedAt !== null) break;
          await page.keyboard.type(ch);
          typed += ch;
          keys.push({ length: typed.length, at: Date.now() });
        }
      }
    } finally {
      clearTimeout(timer);
    }
    await server.exited;
    await server.stop();
    await page.close();
    const checked = spawnSync(folioforgeBin, ['check', book()], { encoding: 'utf8' });
    assert.equal(checked.status, 0, `folioforge check failed:\n${checked.stdout}${checked.stderr}`);
    lastRun = { keys, killedAt, verified };
  }

  test('creates the book', async () => {
    const { server, page } = await start();
    await createProjectFromStartScreen(page, 'Kill Test');
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await sleep(2500); // the recent-projects list reaches the settings file
    await typeUntilKilled(server, page, editor, false);
  });

  for (let kill = 2; kill <= KILLS; kill += 1) {
    test(`kill ${kill}${CUT_KILLS.has(kill) ? ' (inside a journal append)' : ''}`, async () => {
      const cut = CUT_KILLS.has(kill);
      const env = cut ? { FOLIOFORGE_TEST_CUT_JOURNAL_AT: String(3 + Math.floor(random() * 6)) } : {};
      const { server, page } = await start(env);
      const editor = await reopenAndCheck(page);
      await typeUntilKilled(server, page, editor, cut);
    });
  }

  test('the last kill loses no more either, and the book closes cleanly', async () => {
    const { server, page } = await start();
    await reopenAndCheck(page);
    await page.keyboard.press('Control+w');
    await page.getByRole('heading', { name: 'Open Recent Projects' }).waitFor({ timeout: 15000 });
    await server.stop();
    const checked = spawnSync(folioforgeBin, ['check', book()], { encoding: 'utf8' });
    assert.equal(checked.status, 0, checked.stdout + checked.stderr);
  });
});
