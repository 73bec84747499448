import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { AppInfo } from '../bridge/commands';
import { composeFeedbackMail } from './feedback';
import { FeedbackDialog } from './FeedbackDialog';

const INFO: AppInfo = {
  name: 'Folioforge',
  version: '0.3.15',
  face: 'browser',
  platform: 'linux',
  systemColorScheme: 'dark',
};

function decode(mailto: string) {
  const url = new URL(mailto);
  return {
    to: url.pathname,
    subject: url.searchParams.get('subject'),
    body: url.searchParams.get('body'),
    raw: url.search,
  };
}

describe('composeFeedbackMail', () => {
  it('addresses support and carries subject and body, encoded so nothing is lost', () => {
    const mail = composeFeedbackMail(
      {
        subject: 'Chapters & parts?',
        body: '  Line one\nLine two = 50% done  ',
        includeAppInfo: false,
      },
      INFO,
    );
    const parts = decode(mail);
    expect(parts.to).toBe('support@folioforge.app');
    expect(parts.subject).toBe('Chapters & parts?');
    expect(parts.body).toBe('Line one\r\nLine two = 50% done');
    // Spaces must not turn into "+", which mail programs show literally.
    expect(parts.raw).not.toContain('+');
  });

  it('adds the version and platform only when asked', () => {
    const withInfo = decode(
      composeFeedbackMail({ subject: 's', body: 'b', includeAppInfo: true }, INFO),
    );
    expect(withInfo.body).toBe('b\r\n\r\n--\r\nFolioforge 0.3.15 on Linux, browser mode');
    const without = decode(
      composeFeedbackMail({ subject: 's', body: 'b', includeAppInfo: false }, INFO),
    );
    expect(without.body).toBe('b');
  });
});

describe('FeedbackDialog', () => {
  it('opens the composed e-mail and closes', async () => {
    const user = userEvent.setup();
    const openExternal = vi.fn(() => Promise.resolve());
    const onClose = vi.fn();
    render(<FeedbackDialog info={INFO} onClose={onClose} openExternal={openExternal} />);
    const compose = screen.getByRole('button', { name: 'Compose E-mail' });
    expect((compose as HTMLButtonElement).disabled).toBe(true);
    await user.type(screen.getByLabelText('Subject'), 'Hello');
    await user.type(screen.getByLabelText('Message'), 'It works.');
    await user.click(screen.getByLabelText(/Include app version and platform/));
    await user.click(compose);
    expect(openExternal).toHaveBeenCalledWith(
      'mailto:support@folioforge.app?subject=Hello&body=It%20works.',
    );
    expect(onClose).toHaveBeenCalled();
  });

  it('keeps the draft and says so when the mail program cannot be opened', async () => {
    const user = userEvent.setup();
    const openExternal = vi.fn(() => Promise.reject(new Error('No mail program is set up.')));
    const onClose = vi.fn();
    render(<FeedbackDialog info={INFO} onClose={onClose} openExternal={openExternal} />);
    await user.type(screen.getByLabelText('Message'), 'Draft text');
    await user.click(screen.getByRole('button', { name: 'Compose E-mail' }));
    expect(screen.getByRole('alert').textContent).toContain('No mail program is set up.');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByLabelText<HTMLTextAreaElement>('Message').value).toBe('Draft text');
  });
});
