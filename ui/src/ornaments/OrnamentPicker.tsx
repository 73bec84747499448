import { useCallback, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useOrnamentCatalogue } from './catalogue';
import { OrnamentPickerPanel } from './OrnamentPickerPanel';
import { OrnamentThumb } from './OrnamentThumb';
import { popupPlacement, type Placement } from './pickerModel';
import './ornaments.css';

export interface OrnamentPickerProps {
  value: string | null;
  onChange: (id: string | null) => void;
  placeholder?: string;
  /** The field holds an override of the book's value. */
  override?: boolean;
  disabled?: boolean;
  /** Offers removal of the project's own ornaments; called after one was removed. */
  onDeleted?: (id: string) => void;
  allowSaveToGlobal?: boolean;
  /** Global entries are copied into the project before their (local) id is stored. */
  importGlobalFirst?: boolean;
  label?: string;
}

/** A field that names one ornament: its thumbnail and name, a clear button, and the popup. */
export function OrnamentPicker({
  value,
  onChange,
  placeholder = 'None',
  override = false,
  disabled = false,
  onDeleted,
  allowSaveToGlobal = false,
  importGlobalFirst = false,
  label = 'Ornament',
}: OrnamentPickerProps) {
  const trigger = useRef<HTMLButtonElement>(null);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const record = useOrnamentCatalogue((s) => (value ? s.byId.get(value) : undefined));
  const close = useCallback(() => {
    setPlacement(null);
  }, []);

  return (
    <span className={`ornament-picker${override ? ' is-override' : ''}`}>
      <button
        ref={trigger}
        type="button"
        className="ornament-picker-trigger"
        aria-label={label}
        aria-haspopup="dialog"
        aria-expanded={placement !== null}
        disabled={disabled}
        onClick={() => {
          if (placement) {
            close();
            return;
          }
          const box = trigger.current?.getBoundingClientRect();
          if (!box) return;
          setPlacement(
            popupPlacement(box, { width: window.innerWidth, height: window.innerHeight }),
          );
        }}
      >
        {value && record ? (
          <>
            <OrnamentThumb record={record} size={18} />
            <span>{record.name}</span>
          </>
        ) : (
          <span className="ornament-picker-placeholder">{value ?? placeholder}</span>
        )}
      </button>
      {value && (
        <button
          type="button"
          className="ornament-icon-button"
          aria-label="Clear ornament"
          title="Clear ornament"
          disabled={disabled}
          onClick={() => {
            onChange(null);
          }}
        >
          {'\u00d7'}
        </button>
      )}
      {placement &&
        createPortal(
          <OrnamentPickerPanel
            value={value}
            placement={placement}
            onClose={close}
            onChoose={(id) => {
              close();
              onChange(id);
            }}
            onDeleted={onDeleted}
            allowSaveToGlobal={allowSaveToGlobal}
            importGlobalFirst={importGlobalFirst}
          />,
          document.body,
        )}
    </span>
  );
}
