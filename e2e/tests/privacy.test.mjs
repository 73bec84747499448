// The Privacy settings of a build without a crash-report endpoint: the opt-in is shown with
// what is and is never sent, and stays off and locked even when an earlier choice said yes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startAuthor } from '../lib/author.mjs';

describe('the privacy settings', () => {
  let author;
  let page;

  before(async () => {
    author = await startAuthor({
      prefix: 'folioforge-e2e-privacy-',
      settings: (home) => ({ lastProjectDirectory: home, telemetryEnabled: true }),
    });
    ({ page } = author);
  });

  after(async () => {
    await author?.close();
  });

  test('shows the opt-in locked with the not-configured note and the explanation', async () => {
    await page.keyboard.press('Control+Comma');
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    await settings
      .getByRole('navigation', { name: 'Categories' })
      .getByRole('button', { name: 'Privacy' })
      .click();
    const privacy = settings.getByRole('region', { name: 'Privacy' });
    await privacy.getByText('Crash & Error Reports', { exact: true }).waitFor();
    const box = privacy.getByRole('checkbox', {
      name: 'Send crash and error reports to help improve Folioforge',
    });
    await privacy.getByText(/crash reporting is not configured in this build/i).waitFor();
    assert.equal(await box.isDisabled(), true);
    assert.equal(await box.isChecked(), false);
    await privacy
      .getByText(
        'Manuscript content, titles, names, absolute file paths and personal data are never sent.',
      )
      .waitFor();
    await privacy
      .getByText(
        'Reports contain error messages, stack traces, the application version, the operating system and coarse activity breadcrumbs.',
      )
      .waitFor();

    // The locked box changes nothing, and the page reports no problem.
    await privacy
      .getByText('Send crash and error reports to help improve Folioforge')
      .click({ force: true });
    assert.equal(await box.isChecked(), false);
    assert.deepEqual(author.problems, []);
  });
});
