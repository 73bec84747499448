/** "~/" and the last `keep` segments when a path has more than `limit` segments. */
export function shortenPath(path: string, limit: number, keep = 3): string {
  const segments = path.split('/').filter(Boolean);
  if (segments.length <= limit) return path;
  return `~/${segments.slice(-keep).join('/')}`;
}

/** The folder's own name: the last segment. */
export function folderName(path: string): string {
  const segments = path.split('/').filter(Boolean);
  return segments[segments.length - 1] ?? path;
}
