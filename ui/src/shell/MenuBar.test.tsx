import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MenuBar } from './MenuBar';
import { buildMenuModel, type PageRole } from './menuModel';
import { SAMPLE_MENU_TABLE } from './testing/menuTable';

const ROLES = new Set<PageRole>(['undo', 'redo', 'cut', 'copy', 'selectAll']);

function setup(state = SAMPLE_MENU_TABLE.state) {
  const onCommand = vi.fn();
  const onRole = vi.fn();
  const menus = buildMenuModel(SAMPLE_MENU_TABLE, state, { platform: 'linux', roles: ROLES });
  render(
    <>
      <textarea aria-label="Draft" defaultValue="Call me Ishmael." />
      <MenuBar menus={menus} onCommand={onCommand} onRole={onRole} />
    </>,
  );
  return { onCommand, onRole, user: userEvent.setup() };
}

const focused = () => document.activeElement?.textContent ?? '';

describe('MenuBar', () => {
  it('shows the six menus and opens one with the mouse', async () => {
    const { user, onCommand } = setup();
    const bar = screen.getByRole('menubar');
    const tops = Array.from(bar.querySelectorAll(':scope > div > [role="menuitem"]'));
    expect(tops.map((t) => t.textContent)).toEqual([
      'Folioforge',
      'File',
      'Edit',
      'View',
      'Window',
      'Help',
    ]);
    await user.click(screen.getByRole('menuitem', { name: 'Help' }));
    expect(screen.getByRole('menu', { name: 'Help' })).toBeTruthy();
    await user.click(screen.getByRole('menuitem', { name: 'About Folioforge' }));
    expect(onCommand).toHaveBeenCalledWith('help_about');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('is driven by the keyboard: arrows between and within menus, Enter to choose', async () => {
    const { user, onCommand } = setup();
    screen.getByRole('menuitem', { name: 'File' }).focus();
    await user.keyboard('{ArrowDown}');
    expect(focused()).toContain('New Project');
    expect(focused()).toContain('Ctrl+N');
    // Separators are skipped; disabled items can be reached but not chosen.
    await user.keyboard('{ArrowDown}');
    expect(focused()).toContain('Duplicate Project');
    await user.keyboard('{Enter}');
    expect(onCommand).not.toHaveBeenCalled();
    await user.keyboard('{ArrowDown}');
    expect(focused()).toContain('Save');
    await user.keyboard('{ArrowUp}{ArrowUp}{ArrowUp}');
    expect(focused()).toContain('Exit');
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('menu', { name: 'Edit' })).toBeTruthy();
    expect(focused()).toContain('Undo');
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Edit' }));
    await user.keyboard('{ArrowLeft}{ArrowUp}');
    expect(focused()).toContain('Exit');
    await user.keyboard('{Enter}');
    expect(onCommand).toHaveBeenCalledWith('exit');
  });

  it('jumps to the next item starting with a typed letter', async () => {
    const { user } = setup();
    screen.getByRole('menuitem', { name: 'Help' }).focus();
    await user.keyboard('{ArrowDown}');
    await user.keyboard('a');
    expect(focused()).toBe('About Folioforge');
  });

  it('greys out disabled items and ignores clicks on them', async () => {
    const { user, onCommand } = setup();
    await user.click(screen.getByRole('menuitem', { name: 'Help' }));
    const updates = screen.getByRole('menuitem', { name: 'Check for Updates…' });
    expect(updates.getAttribute('aria-disabled')).toBe('true');
    expect(updates.className).toContain('is-disabled');
    await user.click(updates);
    expect(onCommand).not.toHaveBeenCalled();
    expect(screen.getByRole('menu', { name: 'Help' })).toBeTruthy();
  });

  it('gives focus back to where the author was before running an edit command', async () => {
    const { user, onRole } = setup();
    const draft = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Draft' });
    draft.focus();
    draft.setSelectionRange(0, 4);
    await user.click(screen.getByRole('menuitem', { name: 'Edit' }));
    await user.click(screen.getByRole('menuitem', { name: /^Copy/ }));
    expect(onRole).toHaveBeenCalledWith('copy');
    expect(document.activeElement).toBe(draft);
    expect([draft.selectionStart, draft.selectionEnd]).toEqual([0, 4]);
  });

  it('says why a menu of window commands is empty in a browser', async () => {
    const { user } = setup();
    await user.click(screen.getByRole('menuitem', { name: 'Window' }));
    const only = screen.getByRole('menu', { name: 'Window' }).querySelectorAll('[role="menuitem"]');
    expect(only).toHaveLength(1);
    expect(only[0]?.getAttribute('aria-disabled')).toBe('true');
  });

  it('closes when the author clicks elsewhere', async () => {
    const { user } = setup();
    await user.click(screen.getByRole('menuitem', { name: 'File' }));
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('switches menus on hover while one is open', async () => {
    const { user } = setup();
    await user.click(screen.getByRole('menuitem', { name: 'File' }));
    await user.hover(screen.getByRole('menuitem', { name: 'View' }));
    expect(screen.getByRole('menu', { name: 'View' })).toBeTruthy();
  });

  it('reaches the menu bar with F10', async () => {
    const { user } = setup();
    screen.getByRole('textbox', { name: 'Draft' }).focus();
    await user.keyboard('{F10}');
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Folioforge' }));
  });
});
