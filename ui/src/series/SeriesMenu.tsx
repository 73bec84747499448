import { useEffect, useRef, useState } from 'react';
import { AddBookDialog } from './AddBookDialog';
import { ManageBooksDialog } from './ManageBooksDialog';
import { openSeriesBook } from './seriesActions';
import { switcherBooks, useSeriesStore } from './seriesStore';
import './series.css';
import { handleMenuKeys } from '../components/menuKeys';

/**
 * The series title in the application bar. Its menu holds "Add Book…" and, when the series has
 * two or more books, the switcher between them by order and "Manage Books…" (order, removal).
 * Absent without a series.
 */
export function SeriesMenu() {
  const handle = useSeriesStore((s) => s.seriesHandle);
  const title = useSeriesStore((s) => s.seriesTitle);
  const books = useSeriesStore((s) => s.books);
  const activeBookId = useSeriesStore((s) => s.activeBookId);
  const [open, setOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [managing, setManaging] = useState(false);
  const wrapRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLUListElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent | MouseEvent): void => {
      if (event.target instanceof Node && wrapRef.current?.contains(event.target)) return;
      setOpen(false);
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('mousedown', onPointerDown, true);
    menuRef.current?.querySelector<HTMLElement>('[role^="menuitem"]:not([disabled])')?.focus();
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('mousedown', onPointerDown, true);
    };
  }, [open]);

  if (!handle) return null;
  const switcher = switcherBooks({ books });
  const name = title ?? '';

  const onMenuKeyDown = (event: React.KeyboardEvent<HTMLUListElement>): void => {
    handleMenuKeys(event, menuRef.current, buttonRef.current, () => {
      setOpen(false);
    });
  };

  return (
    <div className="series-menu" ref={wrapRef}>
      <button
        ref={buttonRef}
        type="button"
        className="series-menu__button"
        aria-haspopup="menu"
        aria-expanded={open}
        title={name}
        onClick={() => {
          setOpen(!open);
        }}
      >
        <span className="series-menu__title">{name}</span>
        <span aria-hidden="true">▾</span>
      </button>
      {open ? (
        <ul
          ref={menuRef}
          className="series-menu__list"
          role="menu"
          aria-label={name}
          onKeyDown={onMenuKeyDown}
        >
          {switcher.map((book) => (
            <li key={book.id} role="none">
              <button
                type="button"
                role="menuitemradio"
                aria-checked={book.id === activeBookId}
                className="series-menu__item"
                disabled={book.problem !== null}
                title={book.problem ?? book.title}
                onClick={() => {
                  setOpen(false);
                  if (book.id !== activeBookId) void openSeriesBook(book.id);
                }}
              >
                <span className="series-menu__check" aria-hidden="true">
                  {book.id === activeBookId ? '✓' : ''}
                </span>
                {book.title || book.dirname}
              </button>
            </li>
          ))}
          {switcher.length > 0 ? <li role="separator" className="series-menu__separator" /> : null}
          <li role="none">
            <button
              type="button"
              role="menuitem"
              className="series-menu__item"
              onClick={() => {
                setOpen(false);
                setAdding(true);
              }}
            >
              <span className="series-menu__check" aria-hidden="true" />
              Add Book…
            </button>
          </li>
          {switcher.length > 0 ? (
            <li role="none">
              <button
                type="button"
                role="menuitem"
                className="series-menu__item"
                onClick={() => {
                  setOpen(false);
                  setManaging(true);
                }}
              >
                <span className="series-menu__check" aria-hidden="true" />
                Manage Books…
              </button>
            </li>
          ) : null}
        </ul>
      ) : null}
      {managing ? (
        <ManageBooksDialog
          onClose={() => {
            setManaging(false);
          }}
        />
      ) : null}
      {adding ? (
        <AddBookDialog
          onClose={() => {
            setAdding(false);
          }}
        />
      ) : null}
    </div>
  );
}
