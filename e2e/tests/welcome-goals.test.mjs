// The first start on a fresh data folder: the welcome's pages, the sample project through the
// "Select Project Location" picker, the completion card; then writing goals set in the panel,
// fifty words typed, the status bar and the panel counting them, and the same figures after the
// server restarts on the same data folder. A data folder with recent projects and one where the
// introduction was skipped show the ordinary start screen.

import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { launchBrowser, openPage } from '../lib/browser.mjs';
import { waitFor } from '../lib/author.mjs';
import { e2eRoot, startServer } from '../lib/server.mjs';

const screenshots = path.resolve(e2eRoot, '../build/screenshots');
const START_TEXT =
  'Open an existing project, create a new project, or import a manuscript to start shaping your story.';

const fiftyWords = Array.from({ length: 50 }, (_, i) => `word${i}`).join(' ');

async function numberIn(locator) {
  return Number((await locator.textContent()).replace(/[^0-9]/g, ''));
}

describe('welcome and writing goals', () => {
  const cleanup = [];
  after(async () => {
    for (const step of cleanup.reverse()) await step().catch(() => {});
  });

  test('a fresh data folder welcomes, makes the sample, and goals survive a restart', async () => {
    const home = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-welcome-'));
    const dataDir = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-data-'));
    cleanup.push(() => rm(home, { recursive: true, force: true }));
    cleanup.push(() => rm(dataDir, { recursive: true, force: true }));
    const books = path.join(home, 'Books');
    await mkdir(books, { recursive: true });
    await mkdir(screenshots, { recursive: true });
    let server = await startServer({
      dataDir,
      welcome: true,
      settings: { lastProjectDirectory: books, browseRoots: [home] },
    });
    cleanup.push(() => server.stop());
    const browser = await launchBrowser();
    cleanup.push(() => browser.close());
    const { page, problems } = await openPage(browser.context);
    await page.goto(server.url);

    await page.getByRole('heading', { name: 'Welcome to Folioforge' }).waitFor({ timeout: 15000 });
    await page.getByRole('button', { name: 'Skip introduction' }).waitFor();
    await page.screenshot({ path: path.join(screenshots, 'welcome-0-opening.png') });
    await page.getByRole('button', { name: 'Get Started' }).click();
    const pages = ['How Folioforge Works', 'Your Narrative Coach', 'About the AI'];
    for (const [i, title] of pages.entries()) {
      await page.getByRole('heading', { name: title }).waitFor();
      if (i === 0) await page.getByText('A writing environment built around your story:').waitFor();
      if (i === 2) {
        await page.getByText('Folioforge uses AI for analysis, not content generation.').waitFor();
      }
      await page.screenshot({ path: path.join(screenshots, `welcome-${i + 1}.png`) });
      await page.getByRole('button', { name: 'Next' }).click();
    }
    await page.getByRole('heading', { name: 'Ready to begin' }).waitFor();
    await page.getByText('Import a manuscript or start from scratch with a new project.').waitFor();
    for (const name of ['Import Your Manuscript', 'Create Empty Project', 'Skip to main screen']) {
      await page.getByRole('button', { name }).waitFor();
    }
    await page.screenshot({ path: path.join(screenshots, 'welcome-4-ready.png') });

    // Cancelling the picker leaves the action page where it was.
    await page.getByRole('button', { name: 'Import Sample Project' }).click();
    let picker = page.getByRole('dialog', { name: 'Select Project Location' });
    await picker.waitFor({ timeout: 10000 });
    await picker.getByRole('button', { name: 'Cancel' }).click();
    await picker.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Ready to begin' }).waitFor();

    await page.getByRole('button', { name: 'Import Sample Project' }).click();
    picker = page.getByRole('dialog', { name: 'Select Project Location' });
    await picker.waitFor({ timeout: 10000 });
    await picker.getByRole('button', { name: 'Choose Folder' }).click();
    for (const chapter of ['The Tide Bell', 'The Storm', 'After the Water']) {
      await page.getByText(chapter).first().waitFor({ timeout: 15000 });
    }
    await page.getByText('You’re all set!').waitFor();
    await page.screenshot({ path: path.join(screenshots, 'welcome-5-sample.png') });
    await page.getByRole('button', { name: 'Dismiss' }).click();
    await page.getByText('You’re all set!').waitFor({ state: 'detached' });

    // Goal Settings: the fields apply when they lose focus.
    await page.getByRole('button', { name: 'Goals', exact: true }).click();
    const panel = page.getByRole('complementary', { name: 'Writing Goals' });
    await panel.waitFor();
    await panel.getByRole('button', { name: 'Goal Settings' }).waitFor();
    const daily = panel.getByPlaceholder('e.g. 1000');
    if (!(await daily.isVisible())) await panel.getByRole('button', { name: 'Goal Settings' }).click();
    await panel.getByPlaceholder('e.g. 80000').fill('80000');
    await daily.click();
    await daily.fill('100');
    await panel.getByPlaceholder('25').click();
    await panel.getByText('Project Progress').waitFor();
    const totalBefore = await numberIn(panel.getByTestId('goals-project-total'));
    assert.ok(totalBefore > 1000, `the sample has words (${totalBefore})`);

    // Fifty words at the end of the first scene.
    await page.getByText('Fog on the Causeway').first().click();
    const editor = page.locator('.ProseMirror').first();
    await editor.waitFor({ timeout: 10000 });
    await editor.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type(fiftyWords);
    const session = page.getByTestId('session-words');
    await waitFor(async () => (await session.textContent()) === '50 / 100' || (await session.textContent()), {
      timeoutMs: 15000,
      what: 'the status bar to read 50 / 100',
    });
    assert.equal(await session.getAttribute('title'), 'Session: 50 / 100 words');
    assert.equal(await numberIn(panel.getByTestId('goals-today')), 50);
    assert.equal(await numberIn(panel.getByTestId('goals-project-total')), totalBefore + 50);
    await page.locator('.panel__body').evaluate((body) => body.scrollTo(0, 0));
    await page.screenshot({ path: path.join(screenshots, 'goals-panel.png') });
    await page.locator('footer.status-bar').screenshot({
      path: path.join(screenshots, 'goals-status-bar.png'),
    });
    await waitFor(async () => (await page.getByTestId('save-status').textContent()).includes('Saved'), {
      timeoutMs: 15000,
      what: 'the autosave',
    });

    // The same data folder after a restart: no welcome, the recent project, the same figures.
    await server.stop();
    server = await startServer({ dataDir });
    await page.goto(server.url);
    await page.getByText(START_TEXT).waitFor({ timeout: 15000 });
    assert.equal(await page.getByRole('button', { name: 'Get Started' }).count(), 0);
    await page.getByRole('button', { name: /The Salt Lantern/ }).first().click();
    await page.getByRole('button', { name: 'Goals', exact: true }).click();
    const again = page.getByRole('complementary', { name: 'Writing Goals' });
    await waitFor(async () => (await numberIn(again.getByTestId('goals-today'))) === 50, {
      what: "today's session after the restart",
    });
    await waitFor(async () => (await page.getByTestId('session-words').textContent()) === '50 / 100', {
      what: 'the status bar after the restart',
    });
    assert.equal(await numberIn(again.getByTestId('goals-project-total')), totalBefore + 50);
    assert.deepEqual(problems, []);
  });

  test('recent projects without a stored welcome, and a skipped introduction, show the start screen', async () => {
    // An author from before the welcome existed: recent projects, no onboarding key.
    const existing = await startServer({
      welcome: true,
      settings: {
        recentProjects: [{ path: '/nowhere/Old Book', title: 'Old Book', lastOpened: 1 }],
      },
    });
    cleanup.push(() => existing.stop());
    const browser = await launchBrowser();
    cleanup.push(() => browser.close());
    const { page } = await openPage(browser.context);
    await page.goto(existing.url);
    await page.getByText(START_TEXT).waitFor({ timeout: 15000 });
    assert.equal(await page.getByRole('button', { name: 'Get Started' }).count(), 0);
    await existing.stop();

    const dataDir = await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-data-'));
    cleanup.push(() => rm(dataDir, { recursive: true, force: true }));
    let fresh = await startServer({ dataDir, welcome: true });
    await page.goto(fresh.url);
    await page.getByRole('button', { name: 'Skip introduction' }).click({ timeout: 15000 });
    await page.getByText(START_TEXT).waitFor();
    await fresh.stop();
    fresh = await startServer({ dataDir });
    cleanup.push(() => fresh.stop());
    await page.goto(fresh.url);
    await page.getByText(START_TEXT).waitFor({ timeout: 15000 });
    assert.equal(await page.getByRole('button', { name: 'Get Started' }).count(), 0);

    // Leaving the action page for the main screen: the checklist card waits under the import.
    const started = await startServer({ welcome: true });
    cleanup.push(() => started.stop());
    await page.goto(started.url);
    await page.getByRole('button', { name: 'Get Started' }).click({ timeout: 15000 });
    for (let i = 0; i < 3; i++) await page.getByRole('button', { name: 'Next' }).click();
    await page.getByRole('button', { name: 'Skip to main screen' }).click();
    await page.getByText(START_TEXT).waitFor();
    const card = page.getByRole('status').filter({ hasText: 'Import or create a project' });
    await card.waitFor();
    const target = await page.getByRole('button', { name: /Import Manuscript/ }).boundingBox();
    const box = await card.boundingBox();
    assert.equal(Math.round(box.width), 288);
    assert.ok(box.y >= target.y + target.height, 'the card is under the import button');
    await page.screenshot({ path: path.join(screenshots, 'welcome-card-start-screen.png') });
  });
});
