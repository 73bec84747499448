import { DndContext, closestCenter, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { useEffect, useRef, useState } from 'react';
import type { Section, SectionCategory } from '../stores/editorTypes';
import { availableSectionTypes, dragId, sectionLabel } from './model';
import { useTreeDnd } from './dnd';
import { SortableRow } from './rows';
import { handleMenuKeys } from '../components/menuKeys';

interface SectionListProps {
  category: SectionCategory;
  sections: Section[];
  activeSectionId: string | null;
  onOpen: (section: Section) => void;
  onDelete: (section: Section) => void;
  onAdd: (category: SectionCategory, type: string) => void;
  onDragEnd: (event: DragEndEvent) => void;
}

export function SectionList({
  category,
  sections,
  activeSectionId,
  onOpen,
  onDelete,
  onAdd,
  onDragEnd,
}: SectionListProps) {
  const { sensors, accessibility } = useTreeDnd((id) => {
    const section = sections.find((s) => dragId('section', s.id) === id);
    return section ? sectionLabel(section.type) : 'the section';
  });
  const free = availableSectionTypes(category, sections);
  const name = category === 'front' ? 'Front Matter' : 'Back Matter';

  return (
    <>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        accessibility={accessibility}
        onDragEnd={onDragEnd}
      >
        <SortableContext
          items={sections.map((s) => dragId('section', s.id))}
          strategy={verticalListSortingStrategy}
        >
          <ul className="tree-list" aria-label={name}>
            {sections.map((section) => {
              const label = sectionLabel(section.type);
              return (
                <SortableRow
                  key={section.id}
                  id={dragId('section', section.id)}
                  className="tree-row--section"
                  text={label}
                  words={section.wordCount}
                  active={section.id === activeSectionId}
                  onOpen={() => {
                    onOpen(section);
                  }}
                  deleteHint="Delete section"
                  onDelete={() => {
                    onDelete(section);
                  }}
                />
              );
            })}
          </ul>
        </SortableContext>
      </DndContext>
      {free.length > 0 ? (
        <AddSectionMenu
          label={`+ Add ${name}`}
          types={free}
          onChoose={(type) => {
            onAdd(category, type);
          }}
        />
      ) : null}
    </>
  );
}

interface AddSectionMenuProps {
  label: string;
  types: string[];
  onChoose: (type: string) => void;
}

/** Opens below its button; a press elsewhere, Escape, or scrolling the list closes it. */
function AddSectionMenu({ label, types, onChoose }: AddSectionMenuProps) {
  const [place, setPlace] = useState<{ top: number; left: number; width: number } | null>(null);
  const wrapRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLUListElement>(null);
  const open = place !== null;

  useEffect(() => {
    if (!open) return;
    const close = (): void => {
      setPlace(null);
    };
    const onPointerDown = (event: PointerEvent | MouseEvent): void => {
      if (event.target instanceof Node && wrapRef.current?.contains(event.target)) return;
      close();
    };
    const onScroll = (event: Event): void => {
      // A fixed menu would drift away from its button; only the menu's own scrolling is fine.
      if (event.target instanceof Node && menuRef.current?.contains(event.target)) return;
      close();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('mousedown', onPointerDown, true);
    document.addEventListener('scroll', onScroll, true);
    window.addEventListener('resize', close);
    menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('mousedown', onPointerDown, true);
      document.removeEventListener('scroll', onScroll, true);
      window.removeEventListener('resize', close);
    };
  }, [open]);

  const toggle = (): void => {
    if (open) {
      setPlace(null);
      return;
    }
    const rect = buttonRef.current?.getBoundingClientRect();
    setPlace({
      top: rect ? rect.bottom + 4 : 0,
      left: rect ? rect.left : 0,
      width: rect ? Math.max(rect.width, 200) : 200,
    });
  };

  const onMenuKeyDown = (event: React.KeyboardEvent<HTMLUListElement>): void => {
    handleMenuKeys(event, menuRef.current, buttonRef.current, () => {
      setPlace(null);
    });
  };

  return (
    <div className="tree-add-menu" ref={wrapRef}>
      <button
        ref={buttonRef}
        type="button"
        className="tree-add"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={toggle}
      >
        {label}
      </button>
      {place ? (
        <ul
          ref={menuRef}
          className="tree-menu"
          role="menu"
          aria-label={label.replace(/^\+ /, '')}
          style={{ top: place.top, left: place.left, minWidth: place.width }}
          onKeyDown={onMenuKeyDown}
        >
          {types.map((type) => (
            <li key={type} role="none">
              <button
                type="button"
                role="menuitem"
                className="tree-menu__item"
                onClick={() => {
                  setPlace(null);
                  onChoose(type);
                }}
              >
                {sectionLabel(type)}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
