import { addImage } from '../bridge/style';

export const IMAGE_EXTENSIONS = ['svg', 'png', 'jpg', 'jpeg', 'webp'];
export const IMAGE_ACCEPT = IMAGE_EXTENSIONS.map((ext) => `.${ext}`).join(',');

export function isImageFile(file: File): boolean {
  const ext = file.name.split('.').pop()?.toLowerCase() ?? '';
  return IMAGE_EXTENSIONS.includes(ext);
}

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/**
 * Copies an image file into the project and answers its project-relative path
 * ("assets/images/<name>"), which is what the content stores.
 */
export async function addImageToProject(file: File): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const answer = await addImage(file.name, toBase64(bytes));
  return answer.path;
}
