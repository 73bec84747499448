export interface Release {
  version: string;
  summary: string;
  changes: string[];
}

/** The change history, newest first. */
export const RELEASES: readonly Release[] = [
  {
    version: '0.3.15',
    summary: 'The first release lays the foundation the writing tools will stand on.',
    changes: [
      'The Folioforge window with its menu bar and keyboard shortcuts.',
      'Browser mode: `folioforge serve` opens the same interface in a web browser on this computer, behind a private address that only you receive.',
      'Light and dark themes, or one that follows your system.',
      'The Help menu: documentation, FAQ, contact with support, feedback by e-mail, the keyboard shortcuts document and this history.',
      'Projects, writing, book design and export are not available yet.',
    ],
  },
];
