import type { AppInfo } from '../bridge/commands';
import { SUPPORT_EMAIL } from '../shell/menuActions';

export interface FeedbackDraft {
  subject: string;
  body: string;
  includeAppInfo: boolean;
}

const PLATFORM_NAMES: Record<AppInfo['platform'], string> = {
  linux: 'Linux',
  macos: 'macOS',
  windows: 'Windows',
};

/** Where the app runs, in words: "Linux, browser mode". */
export function platformLine(info: Pick<AppInfo, 'platform' | 'face'>): string {
  return `${PLATFORM_NAMES[info.platform]}, ${info.face === 'browser' ? 'browser mode' : 'desktop'}`;
}

export function appInfoLine(info: Pick<AppInfo, 'name' | 'version' | 'platform' | 'face'>): string {
  return `${info.name} ${info.version} on ${platformLine(info)}`;
}

/** The mailto: address for the author's own mail program, with subject and body filled in. */
export function composeFeedbackMail(draft: FeedbackDraft, info: AppInfo | null): string {
  let body = draft.body.trim();
  if (draft.includeAppInfo && info) body = `${body}\n\n--\n${appInfoLine(info)}`;
  // Mail programs expect CRLF line breaks inside a mailto body.
  const crlf = body.replace(/\r?\n/g, '\r\n');
  const params = [`subject=${encodeURIComponent(draft.subject.trim())}`];
  if (crlf) params.push(`body=${encodeURIComponent(crlf)}`);
  return `mailto:${SUPPORT_EMAIL}?${params.join('&')}`;
}
