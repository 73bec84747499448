export const ONLY_BOOK = 'The only book of a series cannot be removed.';

export const removeQuestion = (title: string) =>
  `Remove "${title}" from the series? Its folder stays on disk.`;
