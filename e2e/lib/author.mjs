// Steps many end-to-end tests share: waiting for something on disk or in the page, and
// creating a project from the start screen the way an author does.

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
