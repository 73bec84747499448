import { useCallback, useEffect, useRef, useState } from 'react';
import type { MenuEntry, MenuModel, PageRole } from './menuModel';

interface MenuBarProps {
  menus: MenuModel[];
  onCommand: (id: string) => void;
  onRole: (role: PageRole) => void;
}

interface SavedFocus {
  element: HTMLElement | null;
  range: Range | null;
}

type FocusTarget = 'first' | 'last' | null;

const EMPTY_MENU_TEXT = 'Your browser manages this window.';

function isFocusable(entry: MenuEntry): boolean {
  return entry.kind !== 'separator';
}

// An empty menu still shows one inert line, so focus has somewhere to go.
function focusableIndexes(menu: MenuModel | undefined): number[] {
  if (!menu) return [];
  if (menu.entries.length === 0) return [0];
  return menu.entries.flatMap((entry, index) => (isFocusable(entry) ? [index] : []));
}

function entryLabel(entry: MenuEntry): string {
  return entry.kind === 'separator' ? '' : entry.label;
}

/**
 * The in-page menu bar of browser mode: the menubar pattern with roving focus, arrow keys
 * between and within menus, Escape to back out, and type-to-select.
 */
export function MenuBar({ menus, onCommand, onRole }: MenuBarProps) {
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [barIndex, setBarIndex] = useState(0);
  // Asking to focus an item of the menu that is already open must still move focus.
  const [focusRequest, setFocusRequest] = useState(0);
  const barRef = useRef<HTMLDivElement>(null);
  const topRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const itemRefs = useRef<(HTMLDivElement | null)[]>([]);
  const pendingFocus = useRef<FocusTarget>(null);
  // Where the author was working before the menu took focus: edit commands act there.
  const savedFocus = useRef<SavedFocus | null>(null);

  const focusTop = useCallback((index: number) => {
    setBarIndex(index);
    topRefs.current[index]?.focus();
  }, []);

  const restoreFocus = useCallback(() => {
    const saved = savedFocus.current;
    savedFocus.current = null;
    if (!saved) return;
    if (saved.element?.isConnected) saved.element.focus();
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    if (saved.range) {
      const selection = window.getSelection();
      selection?.removeAllRanges();
      selection?.addRange(saved.range);
    }
  }, []);

  const openMenu = useCallback((index: number, focus: FocusTarget) => {
    pendingFocus.current = focus;
    setBarIndex(index);
    setOpenIndex(index);
    setFocusRequest((count) => count + 1);
  }, []);

  const closeMenu = useCallback(() => {
    pendingFocus.current = null;
    setOpenIndex(null);
  }, []);

  useEffect(() => {
    if (openIndex === null || pendingFocus.current === null) return;
    const indexes = focusableIndexes(menus[openIndex]);
    const target = pendingFocus.current === 'first' ? indexes[0] : indexes[indexes.length - 1];
    pendingFocus.current = null;
    if (target !== undefined) itemRefs.current[target]?.focus();
  }, [openIndex, menus, focusRequest]);

  useEffect(() => {
    if (openIndex === null) return;
    const onPointerDown = (event: MouseEvent): void => {
      if (!barRef.current?.contains(event.target as Node)) {
        savedFocus.current = null;
        closeMenu();
      }
    };
    document.addEventListener('mousedown', onPointerDown);
    return () => {
      document.removeEventListener('mousedown', onPointerDown);
    };
  }, [openIndex, closeMenu]);

  // F10 reaches the menu bar from anywhere, as on desktop systems.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent): void => {
      if (event.key !== 'F10' || event.ctrlKey || event.altKey || event.metaKey) return;
      // A modal dialog keeps the keyboard to itself.
      if (document.querySelector('[aria-modal="true"]')) return;
      event.preventDefault();
      if (barRef.current?.contains(document.activeElement)) {
        closeMenu();
        restoreFocus();
      } else {
        focusTop(0);
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
    };
  }, [closeMenu, focusTop, restoreFocus]);

  const onFocusCapture = (event: React.FocusEvent<HTMLDivElement>): void => {
    const from = event.relatedTarget;
    if (from instanceof Node && barRef.current?.contains(from)) return;
    if (savedFocus.current) return;
    const selection = window.getSelection();
    savedFocus.current = {
      element: from instanceof HTMLElement ? from : null,
      range: selection && selection.rangeCount > 0 ? selection.getRangeAt(0).cloneRange() : null,
    };
  };

  const onBlurCapture = (event: React.FocusEvent<HTMLDivElement>): void => {
    const to = event.relatedTarget;
    if (to instanceof Node && barRef.current?.contains(to)) return;
    // Focus left for somewhere else (Tab, a click in the page): the menu has no business open.
    if (to !== null) {
      savedFocus.current = null;
      closeMenu();
    }
  };

  const activate = (entry: MenuEntry): void => {
    if (entry.kind === 'separator') return;
    if (entry.kind === 'command' && !entry.enabled) return;
    closeMenu();
    restoreFocus();
    if (entry.kind === 'command') onCommand(entry.id);
    else onRole(entry.role);
  };

  const step = (from: number, delta: number): number =>
    (from + delta + menus.length) % menus.length;

  const onTopKeyDown = (event: React.KeyboardEvent<HTMLButtonElement>, index: number): void => {
    switch (event.key) {
      case 'ArrowRight':
      case 'ArrowLeft': {
        const next = step(index, event.key === 'ArrowRight' ? 1 : -1);
        if (openIndex !== null) openMenu(next, null);
        focusTop(next);
        break;
      }
      case 'ArrowDown':
      case 'Enter':
      case ' ':
        openMenu(index, 'first');
        break;
      case 'ArrowUp':
        openMenu(index, 'last');
        break;
      case 'Home':
        focusTop(0);
        break;
      case 'End':
        focusTop(menus.length - 1);
        break;
      case 'Escape':
        if (openIndex !== null) closeMenu();
        else restoreFocus();
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  const onMenuKeyDown = (event: React.KeyboardEvent<HTMLDivElement>, menuIndex: number): void => {
    const menu = menus[menuIndex];
    const indexes = focusableIndexes(menu);
    const current = itemRefs.current.findIndex((element) => element === document.activeElement);
    const position = indexes.indexOf(current);
    const focusAt = (pos: number): void => {
      const target = indexes[(pos + indexes.length) % indexes.length];
      if (target !== undefined) itemRefs.current[target]?.focus();
    };
    switch (event.key) {
      case 'ArrowDown':
        focusAt(position + 1);
        break;
      case 'ArrowUp':
        focusAt(position < 0 ? indexes.length - 1 : position - 1);
        break;
      case 'Home':
        focusAt(0);
        break;
      case 'End':
        focusAt(indexes.length - 1);
        break;
      case 'ArrowRight':
      case 'ArrowLeft': {
        const next = step(menuIndex, event.key === 'ArrowRight' ? 1 : -1);
        openMenu(next, 'first');
        break;
      }
      case 'Escape':
        closeMenu();
        focusTop(menuIndex);
        break;
      case 'Enter':
      case ' ': {
        const entry = menu?.entries[current];
        if (entry) activate(entry);
        break;
      }
      case 'Tab':
        savedFocus.current = null;
        closeMenu();
        return;
      default: {
        if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey) return;
        const letter = event.key.toLowerCase();
        const ordered = [...indexes.slice(position + 1), ...indexes.slice(0, position + 1)];
        const match = ordered.find((index) => {
          const entry = menu?.entries[index];
          return entry ? entryLabel(entry).toLowerCase().startsWith(letter) : false;
        });
        if (match === undefined) return;
        itemRefs.current[match]?.focus();
      }
    }
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div
      ref={barRef}
      className="menubar"
      role="menubar"
      aria-label="Application menu"
      onFocusCapture={onFocusCapture}
      onBlurCapture={onBlurCapture}
    >
      {menus.map((menu, menuIndex) => {
        const open = openIndex === menuIndex;
        const menuId = `menu-${menu.id}`;
        return (
          <div key={menu.id} className="menubar__slot" role="none">
            <button
              ref={(element) => {
                topRefs.current[menuIndex] = element;
              }}
              type="button"
              id={`${menuId}-button`}
              className={`menubar__item${open ? ' is-open' : ''}`}
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={open}
              aria-controls={open ? menuId : undefined}
              tabIndex={barIndex === menuIndex ? 0 : -1}
              onClick={() => {
                if (open) closeMenu();
                else openMenu(menuIndex, null);
              }}
              onMouseEnter={() => {
                if (openIndex !== null && openIndex !== menuIndex) {
                  openMenu(menuIndex, null);
                  focusTop(menuIndex);
                }
              }}
              onKeyDown={(event) => {
                onTopKeyDown(event, menuIndex);
              }}
            >
              {menu.label}
            </button>
            {open ? (
              <div
                className="menu"
                id={menuId}
                role="menu"
                aria-labelledby={`${menuId}-button`}
                onKeyDown={(event) => {
                  onMenuKeyDown(event, menuIndex);
                }}
              >
                {menu.entries.length === 0 ? (
                  <div
                    ref={(element) => {
                      itemRefs.current[0] = element;
                    }}
                    className="menu__item is-disabled"
                    role="menuitem"
                    aria-disabled="true"
                    tabIndex={-1}
                  >
                    <span className="menu__label">{EMPTY_MENU_TEXT}</span>
                  </div>
                ) : (
                  menu.entries.map((entry, index) => {
                    if (entry.kind === 'separator') {
                      return (
                        <div key={`sep-${index}`} className="menu__separator" role="separator" />
                      );
                    }
                    const disabled = entry.kind === 'command' && !entry.enabled;
                    return (
                      <div
                        key={entry.kind === 'command' ? entry.id : entry.role}
                        ref={(element) => {
                          itemRefs.current[index] = element;
                        }}
                        className={`menu__item${disabled ? ' is-disabled' : ''}`}
                        role="menuitem"
                        aria-disabled={disabled || undefined}
                        aria-keyshortcuts={entry.ariaShortcut}
                        data-menu-id={entry.kind === 'command' ? entry.id : undefined}
                        tabIndex={-1}
                        onClick={() => {
                          activate(entry);
                        }}
                        onMouseMove={(event) => {
                          if (document.activeElement !== event.currentTarget) {
                            event.currentTarget.focus();
                          }
                        }}
                      >
                        <span className="menu__label">{entry.label}</span>
                        {entry.shortcut ? (
                          <span className="menu__shortcut" aria-hidden="true">
                            {entry.shortcut}
                          </span>
                        ) : null}
                      </div>
                    );
                  })
                )}
              </div>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
