import type { ExportFileFormat } from '../pickers';

export type ExportFormat = 'epub' | 'pdf' | 'docx' | 'archive';

export interface FormatInfo {
  format: ExportFormat;
  label: string;
  description: string;
  /** The file's extension, which is also the save picker's format name. */
  extension: ExportFileFormat;
  /** The book documents need at least one included item; the archive is the whole project. */
  needsContent: boolean;
  failurePrefix: string;
}

export const FORMATS: readonly FormatInfo[] = [
  {
    format: 'epub',
    label: 'EPUB',
    description: 'For e-readers and reading apps',
    extension: 'epub',
    needsContent: true,
    failurePrefix: 'Export failed: ',
  },
  {
    format: 'pdf',
    label: 'PDF',
    description: 'Print-ready document',
    extension: 'pdf',
    needsContent: true,
    failurePrefix: 'PDF export failed: ',
  },
  {
    format: 'docx',
    label: 'Word Document',
    description: 'For editors and collaboration',
    extension: 'docx',
    needsContent: true,
    failurePrefix: 'DOCX export failed: ',
  },
  {
    format: 'archive',
    label: 'Project Archive',
    description: 'Full project as ZIP file',
    extension: 'zip',
    needsContent: false,
    failurePrefix: 'Archive export failed: ',
  },
];

export function formatInfo(format: ExportFormat): FormatInfo {
  const info = FORMATS.find((entry) => entry.format === format);
  if (!info) throw new Error(`Unknown export format ${format}`);
  return info;
}

/** The title the book goes out under: the project's, or "Untitled". */
export const bookTitle = (projectTitle: string | null | undefined): string =>
  projectTitle?.trim() ? projectTitle : 'Untitled';

/**
 * The suggested file name: the title in lower case with every run of other characters than
 * a-z and 0-9 made one hyphen, without hyphens at either end. A title with no such character
 * gives "untitled" rather than a name that is only an extension, which would be a hidden file.
 */
export function exportFileName(title: string, extension: string): string {
  const slug = title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return `${slug || 'untitled'}.${extension}`;
}

/** The message of whatever an export threw; "Unknown error" when it carries none. */
export function failureMessage(error: unknown): string {
  if (typeof error === 'string') return error || 'Unknown error';
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return 'Unknown error';
}

/** The alert text of a failed export; a message that already names the export keeps its words. */
export function failureText(format: ExportFormat, error: unknown): string {
  const message = failureMessage(error);
  const { failurePrefix } = formatInfo(format);
  if (message.startsWith(failurePrefix) || message === 'No project is open.') return message;
  return `${failurePrefix}${message}`;
}

export interface FontSubstitution {
  family: string;
  substitute: string;
}

/** The substitutions a PDF export reports, read field by field. */
export function readSubstitutions(answer: unknown): FontSubstitution[] {
  if (typeof answer !== 'object' || answer === null) return [];
  const list = (answer as { substitutions?: unknown }).substitutions;
  if (!Array.isArray(list)) return [];
  const out: FontSubstitution[] = [];
  for (const entry of list) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { family, substitute } = entry as Record<string, unknown>;
    if (typeof family === 'string' && typeof substitute === 'string') {
      out.push({ family, substitute });
    }
  }
  return out;
}

export const substitutionLine = (substitutions: FontSubstitution[]): string =>
  `Fonts substituted: ${substitutions.map((s) => `${s.family} → ${s.substitute}`).join(', ')}`;

/** The warnings an export reports beside its file (ornaments left out, pictures skipped). */
export function readWarnings(answer: unknown): string[] {
  if (typeof answer !== 'object' || answer === null) return [];
  const list = (answer as { warnings?: unknown }).warnings;
  return Array.isArray(list)
    ? list.filter((w): w is string => typeof w === 'string' && w !== '')
    : [];
}
