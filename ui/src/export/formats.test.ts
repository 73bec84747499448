import { describe, expect, it } from 'vitest';
import { BridgeError } from '../bridge/errors';
import {
  bookTitle,
  exportFileName,
  failureText,
  readSubstitutions,
  substitutionLine,
  type ExportFormat,
} from './formats';

describe('exportFileName', () => {
  it.each([
    ['My Book', 'pdf', 'my-book.pdf'],
    ['  The Dark -- Forest!  ', 'epub', 'the-dark-forest.epub'],
    ["L'Été: Part 2", 'docx', 'l-t-part-2.docx'],
    ['2049', 'zip', '2049.zip'],
    ['Untitled', 'pdf', 'untitled.pdf'],
    ['!!!', 'pdf', 'untitled.pdf'],
    ['', 'zip', 'untitled.zip'],
    ['Ünïcödé only', 'pdf', 'n-c-d-only.pdf'],
  ])('%j as %s gives %s', (title, extension, expected) => {
    expect(exportFileName(title, extension)).toBe(expected);
  });

  it('exports an untitled book as "Untitled"', () => {
    expect(bookTitle('')).toBe('Untitled');
    expect(bookTitle('   ')).toBe('Untitled');
    expect(bookTitle(null)).toBe('Untitled');
    expect(bookTitle('Storm')).toBe('Storm');
  });
});

describe('failureText', () => {
  it.each<[ExportFormat, unknown, string]>([
    ['pdf', new BridgeError('export_failed', 'Font missing.'), 'PDF export failed: Font missing.'],
    ['epub', 'Disk full.', 'Export failed: Disk full.'],
    ['docx', new Error(''), 'DOCX export failed: Unknown error'],
    ['docx', { message: 'Bad table.' }, 'DOCX export failed: Bad table.'],
    ['pdf', undefined, 'PDF export failed: Unknown error'],
    ['pdf', { code: 'x' }, 'PDF export failed: Unknown error'],
    ['archive', new Error('No space left.'), 'Archive export failed: No space left.'],
    // The archive command names itself already; its words are kept, not doubled.
    [
      'archive',
      new BridgeError('archive_failed', 'Archive export failed: No space left.'),
      'Archive export failed: No space left.',
    ],
    ['archive', new BridgeError('no_project', 'No project is open.'), 'No project is open.'],
  ])('%s %j', (format, error, expected) => {
    expect(failureText(format, error)).toBe(expected);
  });
});

describe('font substitutions', () => {
  it('reads only well-formed entries and lists them in order', () => {
    const read = readSubstitutions({
      substitutions: [
        { family: 'Georgia', substitute: 'TeX Gyre Termes' },
        { family: 'Garamond' },
        'nonsense',
        { family: 'Futura', substitute: 'Liberation Sans' },
      ],
    });
    expect(substitutionLine(read)).toBe(
      'Fonts substituted: Georgia → TeX Gyre Termes, Futura → Liberation Sans',
    );
    expect(readSubstitutions(null)).toEqual([]);
    expect(readSubstitutions({ substitutions: 'x' })).toEqual([]);
  });
});
