import type { PageRole } from './menuModel';

/** Which standard items this browser can carry out for the page. */
export function availablePageRoles(doc: Document = document): Set<PageRole> {
  const roles = new Set<PageRole>(['undo', 'redo', 'cut', 'copy', 'selectAll']);
  // Pasting needs the asynchronous clipboard; execCommand("paste") is refused to web pages.
  // Pages that are not a secure context have no clipboard object at all.
  const clipboard = navigator.clipboard as Clipboard | undefined;
  if (typeof clipboard?.readText === 'function') {
    roles.add('paste');
  }
  if (doc.fullscreenEnabled) roles.add('fullscreen');
  return roles;
}

export async function performPageRole(role: PageRole, doc: Document = document): Promise<void> {
  switch (role) {
    case 'undo':
    case 'redo':
    case 'cut':
    case 'copy':
    case 'selectAll':
      // execCommand is deprecated but remains the only way to reach the browser's own edit
      // history and clipboard actions for whatever has focus.
      // eslint-disable-next-line @typescript-eslint/no-deprecated
      doc.execCommand(role);
      return;
    case 'paste': {
      const text = await navigator.clipboard.readText();
      // eslint-disable-next-line @typescript-eslint/no-deprecated
      if (text) doc.execCommand('insertText', false, text);
      return;
    }
    case 'fullscreen':
      if (doc.fullscreenElement) await doc.exitFullscreen();
      else await doc.documentElement.requestFullscreen();
      return;
  }
}
