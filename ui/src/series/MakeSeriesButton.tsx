import { useState } from 'react';
import { MakeSeriesDialog } from './MakeSeriesDialog';
import { useSeriesStore } from './seriesStore';

/** The project settings' way into a series; a book of a series already has one. */
export function MakeSeriesButton() {
  const inSeries = useSeriesStore((s) => s.seriesHandle !== null);
  const [open, setOpen] = useState(false);
  if (inSeries) return null;
  return (
    <>
      <button
        type="button"
        className="button"
        onClick={() => {
          setOpen(true);
        }}
      >
        Make Series from This Project…
      </button>
      {open ? (
        <MakeSeriesDialog
          onClose={() => {
            setOpen(false);
          }}
        />
      ) : null}
    </>
  );
}
