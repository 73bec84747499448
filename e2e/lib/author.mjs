// Steps many end-to-end tests share: an author's home folder, server, browser and page on the
// start screen; waiting for something on disk or in the page; and creating a project from the
// start screen the way an author does.

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage } from './browser.mjs';
import { startServer } from './server.mjs';

/** Polls `check` until it answers true; its last other answer goes into the timeout error. */
export async function waitFor(check, { timeoutMs = 10000, stepMs = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await check().catch((error) => error);
    if (last === true) return;
    await new Promise((resolve) => setTimeout(resolve, stepMs));
  }
  throw new Error(`Timed out waiting for ${what}: ${last}`);
}

/** Create Project on the start screen with the remembered location; waits for the workspace. */
export async function createProjectFromStartScreen(page, title) {
  await page.getByRole('button', { name: /Create Project/ }).click();
  const dialog = page.getByRole('dialog', { name: 'New Project' });
  await dialog.getByPlaceholder('My Book Title').fill(title);
  await dialog.getByRole('button', { name: 'Create' }).click();
  await page.getByTestId('save-status').waitFor({ timeout: 10000 });
}

/**
 * A fresh home folder (`prefix` names it), `folioforge serve` with `settings(home)` as its
 * application settings, and one browser page showing the start screen with its version.
 * `prepare(home)` writes what the server must find at start; `project` creates a project of
 * that title from the start screen. `close()` ends it all and removes the home folder; it also
 * runs when a step fails here.
 */
export async function startAuthor({
  prefix = 'folioforge-e2e-home-',
  settings = (home) => ({ lastProjectDirectory: home }),
  prepare = null,
  project = null,
} = {}) {
  const author = { home: await mkdtemp(path.join(tmpdir(), prefix)) };
  author.close = async () => {
    await author.browser?.close();
    await author.server?.stop();
    await rm(author.home, { recursive: true, force: true });
  };
  try {
    if (prepare) await prepare(author.home);
    author.server = await startServer({ settings: settings(author.home) });
    author.browser = await launchBrowser();
    ({ page: author.page, problems: author.problems } = await openPage(author.browser.context));
    await author.page.goto(author.server.url);
    await author.page.getByTestId('app-version').waitFor({ timeout: 15000 });
    if (project) await createProjectFromStartScreen(author.page, project);
  } catch (error) {
    await author.close();
    throw error;
  }
  return author;
}
