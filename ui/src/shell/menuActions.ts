import type { DialogName } from '../stores/dialogStore';
import type { MenuActions } from './shellMenu';

export const SUPPORT_EMAIL = 'support@folioforge.app';
export const DOCUMENTATION_URL = 'https://folioforge.app/docs';
export const FAQ_URL = 'https://folioforge.app/faq';

export interface MenuActionDeps {
  openDialog: (name: DialogName) => void;
  openExternal: (url: string) => Promise<void>;
  openKeyboardShortcuts: () => Promise<unknown>;
  exit: () => Promise<void>;
}

/** What each menu id does today; every feature adds its own ids here when it exists. */
export function createMenuActions(deps: MenuActionDeps): MenuActions {
  return {
    help_about: () => {
      deps.openDialog('about');
    },
    help_release_notes: () => {
      deps.openDialog('release-notes');
    },
    help_send_feedback: () => {
      deps.openDialog('feedback');
    },
    help_contact_support: () => deps.openExternal(`mailto:${SUPPORT_EMAIL}`),
    help_documentation: () => deps.openExternal(DOCUMENTATION_URL),
    help_faq: () => deps.openExternal(FAQ_URL),
    help_keyboard_shortcuts: async () => {
      try {
        await deps.openKeyboardShortcuts();
      } catch (error) {
        // The document is a convenience; a missing viewer is not worth interrupting the author.
        console.warn('[shell-menu] The keyboard shortcuts document did not open:', error);
      }
    },
    exit: () => deps.exit(),
  };
}
