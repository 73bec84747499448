import { projectAssetUrl, resourceUrl } from '../assets/assetUrl';

/** The page address of an image ornament's file: the project's own, or a shipped resource. */
export function imageOrnamentUrl(entry: { path?: string; url?: string }): string | null {
  if (entry.path) return projectAssetUrl(entry.path);
  if (entry.url) return resourceUrl(entry.url);
  return null;
}
