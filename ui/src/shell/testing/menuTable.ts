import type { MenuTable } from '../menuTypes';

/** A host menu table in the shape `get_menu_table` answers, for tests. */
export const SAMPLE_MENU_TABLE: MenuTable = {
  menus: [
    {
      id: 'app',
      label: 'Folioforge',
      items: [
        { id: 'settings', label: 'Preferences…', accelerator: 'CmdOrCtrl+,' },
        { separator: true },
        { id: 'sign_out', label: 'Sign Out' },
      ],
    },
    {
      id: 'file',
      label: 'File',
      items: [
        { id: 'new_project', label: 'New Project', accelerator: 'CmdOrCtrl+N' },
        { id: 'duplicate_project', label: 'Duplicate Project…', accelerator: 'CmdOrCtrl+D' },
        { separator: true },
        { id: 'save', label: 'Save', accelerator: 'CmdOrCtrl+S' },
        { separator: true },
        { id: 'exit', label: 'Exit', accelerator: 'CmdOrCtrl+Q' },
      ],
    },
    {
      id: 'edit',
      label: 'Edit',
      items: [
        { role: 'undo', label: 'Undo', accelerator: 'CmdOrCtrl+Z' },
        { role: 'redo', label: 'Redo', accelerator: 'CmdOrCtrl+Shift+Z' },
        { separator: true },
        { role: 'cut', label: 'Cut', accelerator: 'CmdOrCtrl+X' },
        { role: 'copy', label: 'Copy', accelerator: 'CmdOrCtrl+C' },
        { role: 'paste', label: 'Paste', accelerator: 'CmdOrCtrl+V' },
        { role: 'selectAll', label: 'Select All', accelerator: 'CmdOrCtrl+A' },
        { separator: true },
        { id: 'find', label: 'Find…', accelerator: 'CmdOrCtrl+F' },
      ],
    },
    {
      id: 'view',
      label: 'View',
      items: [
        { id: 'go_back', label: 'Go Back', accelerator: 'CmdOrCtrl+[' },
        { separator: true },
        { role: 'fullscreen', label: 'Toggle Full Screen', accelerator: 'F11' },
      ],
    },
    {
      id: 'window',
      label: 'Window',
      items: [
        { role: 'minimize', label: 'Minimize' },
        { role: 'maximize', label: 'Maximize' },
        { separator: true },
        { role: 'closeWindow', label: 'Close Window', accelerator: 'CmdOrCtrl+W' },
      ],
    },
    {
      id: 'help',
      label: 'Help',
      items: [
        { id: 'help_documentation', label: 'Documentation' },
        { id: 'help_send_feedback', label: 'Send Feedback…' },
        { separator: true },
        { id: 'help_check_for_updates', label: 'Check for Updates…' },
        { separator: true },
        { id: 'help_about', label: 'About Folioforge' },
      ],
    },
  ],
  state: {
    duplicate_project: false,
    find: false,
    sign_out: false,
    help_check_for_updates: false,
  },
};
