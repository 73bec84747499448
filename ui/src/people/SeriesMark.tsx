/** Marks a record every book of the series shares, beside the book's own records. */
export function SeriesMark() {
  return (
    <span className="people__series" title="Shared by every book of the series">
      Series
    </span>
  );
}
