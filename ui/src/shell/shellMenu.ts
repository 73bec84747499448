/** The DOM event through which every chosen menu item reaches the workspace. */
export const SHELL_MENU_EVENT = 'shell-menu';

export function dispatchShellMenu(id: string, target: EventTarget = window): void {
  target.dispatchEvent(new CustomEvent<string>(SHELL_MENU_EVENT, { detail: id }));
}

export type MenuAction = () => void | Promise<void>;
export type MenuActions = Readonly<Record<string, MenuAction>>;

/**
 * The one listener that maps menu ids to actions. Ids of features that do not exist are
 * ignored: the host's menu is broader than what the workspace offers at any one time.
 */
export function installShellMenuListener(
  actions: MenuActions,
  target: EventTarget = window,
): () => void {
  const listener = (event: Event): void => {
    const id = (event as CustomEvent<unknown>).detail;
    if (typeof id !== 'string' || !Object.prototype.hasOwnProperty.call(actions, id)) return;
    const action = actions[id];
    if (!action) return;
    try {
      void Promise.resolve(action()).catch((error: unknown) => {
        console.error(`[shell-menu] "${id}" failed:`, error);
      });
    } catch (error) {
      console.error(`[shell-menu] "${id}" failed:`, error);
    }
  };
  target.addEventListener(SHELL_MENU_EVENT, listener);
  return () => {
    target.removeEventListener(SHELL_MENU_EVENT, listener);
  };
}
