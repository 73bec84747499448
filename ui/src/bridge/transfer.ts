import { invoke } from './index';
import type { DocumentFormat, ExportSelection, ImportSource } from './types';

/** Writes the book in one format; the answer (substitutions, warnings) is read by the caller. */
export function exportDocument(
  format: DocumentFormat,
  outputPath: string,
  selection: ExportSelection,
): Promise<unknown> {
  const args = { outputPath, selection };
  switch (format) {
    case 'pdf':
      return invoke('generate_pdf', args);
    case 'epub':
      return invoke('export_epub', args);
    case 'docx':
      return invoke('export_docx', args);
  }
}

/** Reads a manuscript; the answer is checked by the caller before use. */
export const runImport = (source: ImportSource): Promise<unknown> => invoke('import.run', source);
