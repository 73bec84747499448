import { afterEach, describe, expect, it, vi } from 'vitest';
import { installGlobalErrorLogging, installPageGuards } from './pageGuards';

let uninstall: (() => void) | undefined;
afterEach(() => {
  uninstall?.();
  document.body.innerHTML = '';
});

function clickLink(href: string, init: MouseEventInit = {}, type = 'click') {
  document.body.innerHTML = `<p><a href="${href}"><span>link</span></a></p>`;
  const event = new MouseEvent(type, { bubbles: true, cancelable: true, ...init });
  document.querySelector('span')?.dispatchEvent(event);
  return event;
}

describe('page guards', () => {
  it.each([
    ['https://folioforge.app/docs', 'https://folioforge.app/docs'],
    ['http://example.org/a?b=c', 'http://example.org/a?b=c'],
    ['mailto:support@folioforge.app', 'mailto:support@folioforge.app'],
  ])('sends %s to the system instead of navigating', (href, expected) => {
    const openExternal = vi.fn();
    uninstall = installPageGuards(document, { openExternal });
    const event = clickLink(href);
    expect(event.defaultPrevented).toBe(true);
    expect(openExternal).toHaveBeenCalledWith(expected);
  });

  it.each([
    'javascript:alert(1)',
    'file:///etc/passwd',
    'folio://app/index.html',
    '#section',
    '/bridge/status',
    'data:text/html,x',
  ])('neither follows nor opens %s', (href) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const openExternal = vi.fn();
    uninstall = installPageGuards(document, { openExternal });
    const event = clickLink(href);
    expect(event.defaultPrevented).toBe(true);
    expect(openExternal).not.toHaveBeenCalled();
  });

  it('handles a middle click the same way', () => {
    const openExternal = vi.fn();
    uninstall = installPageGuards(document, { openExternal });
    const event = clickLink('https://folioforge.app/faq', { button: 1 }, 'auxclick');
    expect(event.defaultPrevented).toBe(true);
    expect(openExternal).toHaveBeenCalledWith('https://folioforge.app/faq');
  });

  it('suppresses the context menu everywhere', () => {
    uninstall = installPageGuards(document, { openExternal: vi.fn() });
    document.body.innerHTML = '<textarea></textarea>';
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('textarea')?.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

describe('global error logging', () => {
  it('tags uncaught errors and unhandled rejections', () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    uninstall = installGlobalErrorLogging(window);
    const failure = new Error('boom');
    window.dispatchEvent(new ErrorEvent('error', { error: failure, message: 'boom' }));
    const rejection = new Event('unhandledrejection') as Event & { reason?: unknown };
    rejection.reason = 'late failure';
    window.dispatchEvent(rejection);
    expect(errors).toHaveBeenCalledWith('[window.onerror]', failure);
    expect(errors).toHaveBeenCalledWith('[unhandledrejection]', 'late failure');
  });

  it('hands both kinds of failure to the reporter, tagged by where they surfaced', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const report = vi.fn();
    uninstall = installGlobalErrorLogging(window, report);
    const failure = new Error('boom');
    window.dispatchEvent(new ErrorEvent('error', { error: failure, message: 'boom' }));
    const rejection = new Event('unhandledrejection') as Event & { reason?: unknown };
    rejection.reason = 'late failure';
    window.dispatchEvent(rejection);
    expect(report.mock.calls).toEqual([
      ['window.onerror', failure],
      ['unhandledrejection', 'late failure'],
    ]);
  });
});
