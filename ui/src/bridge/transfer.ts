import { invoke } from './index';
import type { DocumentFormat, ExportSelection, ImportSource } from './types';

const DOCUMENT_COMMANDS: Record<DocumentFormat, string> = {
  pdf: 'generate_pdf',
  epub: 'export_epub',
  docx: 'export_docx',
};

/** Writes the book in one format; the answer (substitutions, warnings) is read by the caller. */
export const exportDocument = (
  format: DocumentFormat,
  outputPath: string,
  selection: ExportSelection,
) => invoke<unknown>(DOCUMENT_COMMANDS[format], { outputPath, selection });

/** Reads a manuscript; the answer is checked by the caller before use. */
export const runImport = (source: ImportSource) => invoke<unknown>('import.run', source);
