import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { OrnamentRecord } from './types';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
}));

const { OrnamentPicker } = await import('./OrnamentPicker');
const { OrnamentDisplay } = await import('./OrnamentDisplay');
const { useOrnamentCatalogue } = await import('./catalogue');

function record(id: string, tags: string[], extra: Partial<OrnamentRecord> = {}): OrnamentRecord {
  return {
    id,
    name: id.replace(/-/g, ' '),
    type: 'unicode',
    previewText: '*',
    tags,
    genre: [],
    defaultSize: 1,
    source: 'builtin',
    ...extra,
  };
}

let ornaments: OrnamentRecord[] = [];
const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {};

beforeEach(() => {
  ornaments = [
    record('classic-fleuron', ['classic']),
    record('min-rule', ['typographic', 'rule']),
    ...Array.from({ length: 250 }, (_, i) =>
      record(`stars-${String(i).padStart(3, '0')}`, ['celestial']),
    ),
    record('img-abcdefgh', ['custom'], { source: 'custom', type: 'image', name: 'Leaf' }),
  ];
  for (const key of Object.keys(handlers)) Reflect.deleteProperty(handlers, key);
  handlers['ornaments.list'] = () => ({
    ornaments,
    categories: [
      { id: 'classic', label: 'Classic' },
      { id: 'celestial', label: 'Celestial' },
      { id: 'typographic', label: 'Typographic' },
    ],
    genres: [{ id: 'fantasy', label: 'Fantasy' }],
    presets: [],
  });
  handlers['ornaments.display'] = (args) =>
    Object.fromEntries((args.ids as string[]).map((id) => [id, { kind: 'text', text: '*' }]));
  invoke.mockImplementation((command, args) => {
    const handler = handlers[command];
    return handler ? Promise.resolve(handler(args ?? {})) : Promise.reject(new Error(command));
  });
});

afterEach(() => {
  invoke.mockReset();
  useOrnamentCatalogue.setState({ catalogue: null, byId: new Map(), error: null });
  vi.useRealTimers();
});

async function openPicker(props: Partial<Parameters<typeof OrnamentPicker>[0]> = {}) {
  const onChange = vi.fn();
  render(<OrnamentPicker value={null} onChange={onChange} {...props} />);
  fireEvent.click(screen.getByRole('button', { name: 'Ornament' }));
  await screen.findByRole('button', { name: /Celestial/ });
  return onChange;
}

const tiles = () => document.querySelectorAll('.ornament-tile');

describe('ornament picker', () => {
  test('a category grid stops at 100 tiles until "Show all" is asked for', async () => {
    await openPicker();
    fireEvent.click(screen.getByRole('button', { name: /Celestial/ }));
    expect(tiles()).toHaveLength(100);
    fireEvent.click(screen.getByRole('button', { name: 'Show all 250 ornaments' }));
    expect(tiles()).toHaveLength(250);
    // Another section brings the limit back.
    fireEvent.click(screen.getByRole('button', { name: /Classic/ }));
    fireEvent.click(screen.getByRole('button', { name: /Celestial/ }));
    expect(tiles()).toHaveLength(100);
  });

  test('categories are sorted by label, each with its count; one open at a time', async () => {
    await openPicker({ value: 'min-rule' });
    const headers = Array.from(document.querySelectorAll('.ornament-section-header'));
    expect(headers.map((h) => h.textContent)).toEqual([
      '\u25b8Celestial250',
      '\u25b8Classic1',
      '\u25beTypographic1',
      '\u25b8Custom1',
    ]);
  });

  test('the search waits for typing to stop and shows the answers in picker order', async () => {
    handlers['ornaments.search'] = () => ({ ids: ['img-abcdefgh', 'min-rule'] });
    const onChange = await openPicker();
    const field = screen.getByPlaceholderText('Search ornaments...');
    fireEvent.change(field, { target: { value: 'r' } });
    fireEvent.change(field, { target: { value: 'ru' } });
    fireEvent.change(field, { target: { value: 'rule' } });
    await waitFor(() => {
      expect(tiles()).toHaveLength(2);
    });
    const searches = invoke.mock.calls.filter(([command]) => command === 'ornaments.search');
    expect(searches).toEqual([['ornaments.search', { query: 'rule' }]]);
    expect(Array.from(tiles()).map((t) => t.getAttribute('data-ornament-id'))).toEqual([
      'min-rule',
      'img-abcdefgh',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'min rule' }));
    expect(onChange).toHaveBeenCalledWith('min-rule');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('a search without matches says so; a genre alone filters too', async () => {
    handlers['ornaments.search'] = () => ({ ids: [] });
    await openPicker();
    fireEvent.change(screen.getByRole('combobox', { name: 'Genre' }), {
      target: { value: 'fantasy' },
    });
    await screen.findByText('No ornaments match your search.');
    expect(invoke).toHaveBeenCalledWith('ornaments.search', { query: '', genre: 'fantasy' });
  });

  test('importing a file offers its name, sends its bytes and lists it under Custom', async () => {
    handlers['ornaments.importCustom'] = (args) => {
      const added = record('img-new00000', ['custom'], {
        source: 'custom',
        type: 'image',
        name: String(args.name),
      });
      ornaments = [...ornaments, added];
      return added;
    };
    await openPicker();
    const input = screen.getByLabelText<HTMLInputElement>('Ornament image file');
    const file = new File([new Uint8Array([137, 80, 78, 71])], 'Leaf.PNG', { type: 'image/png' });
    fireEvent.change(input, { target: { files: [file] } });
    const name = await screen.findByPlaceholderText<HTMLInputElement>('Ornament name...');
    expect(name.value).toBe('Leaf');
    fireEvent.change(name, { target: { value: 'Oak Leaf' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    await screen.findByText('Imported "Oak Leaf".');
    expect(invoke).toHaveBeenCalledWith('ornaments.importCustom', {
      fileName: 'Leaf.PNG',
      bytes: 'iVBORw==',
      name: 'Oak Leaf',
    });
    expect(screen.getByRole('button', { name: /Custom/ }).textContent).toContain('2');
  });

  test('a file chosen before the grid is drawn keeps the focus on its name', async () => {
    render(<OrnamentPicker value={null} onChange={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Ornament' }));
    fireEvent.change(screen.getByLabelText('Ornament image file'), {
      target: { files: [new File([new Uint8Array([1])], 'Leaf.png', { type: 'image/png' })] },
    });
    const name = await screen.findByPlaceholderText('Ornament name...');
    await screen.findByRole('button', { name: /Celestial/ });
    expect(document.activeElement).toBe(name);
  });

  test('a file that is not an image is refused before anything is sent', async () => {
    await openPicker();
    fireEvent.change(screen.getByLabelText('Ornament image file'), {
      target: { files: [new File(['x'], 'notes.txt')] },
    });
    await screen.findByText('Only SVG, PNG, JPEG and WebP images can be imported.');
    expect(invoke.mock.calls.some(([c]) => c === 'ornaments.importCustom')).toBe(false);
  });

  test('removing an ornament still in use says where and asks again', async () => {
    const calls: unknown[] = [];
    handlers['ornaments.removeCustom'] = (args) => {
      calls.push(args);
      if (!args.confirm) return { removed: false, usedIn: ['Chapter 3: The Fall'] };
      ornaments = ornaments.filter((o) => o.id !== args.id);
      return { removed: true };
    };
    const onDeleted = vi.fn();
    await openPicker({ onDeleted });
    fireEvent.click(screen.getByRole('button', { name: /Custom/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete custom ornament' }));
    expect(screen.getByText('Delete this ornament?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await screen.findByText(
      'This ornament is still used in Chapter 3: The Fall. Delete it anyway?',
    );
    expect(onDeleted).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => {
      expect(onDeleted).toHaveBeenCalledWith('img-abcdefgh');
    });
    expect(calls).toEqual([{ id: 'img-abcdefgh' }, { id: 'img-abcdefgh', confirm: true }]);
  });

  test('Escape closes the popup and forgets the query', async () => {
    handlers['ornaments.search'] = () => ({ ids: [] });
    await openPicker();
    fireEvent.change(screen.getByPlaceholderText('Search ornaments...'), {
      target: { value: 'moon' },
    });
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Ornament' }));
    await screen.findByRole('button', { name: /Celestial/ });
    expect(screen.getByPlaceholderText<HTMLInputElement>('Search ornaments...').value).toBe('');
  });
});

describe('ornament display', () => {
  test('an SVG ornament is drawn at its size and any script in it never reaches the page', async () => {
    handlers['ornaments.display'] = () => ({
      sigil: {
        kind: 'svg',
        markup:
          '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48"><script>window.hit=1</script><circle r="4" fill="red" onload="window.hit=1"/></svg>',
      },
    });
    const view = render(<OrnamentDisplay id="sigil" size={2} flipH />);
    await waitFor(() => {
      expect(view.container.querySelector('svg')).not.toBeNull();
    });
    const svg = view.container.querySelector('svg');
    expect(svg?.getAttribute('width')).toBe('96');
    expect(view.container.querySelector('script')).toBeNull();
    expect(view.container.innerHTML).not.toContain('onload');
    expect(svg?.querySelector('circle')?.getAttribute('fill')).toBe('currentColor');
    expect(view.container.querySelector<HTMLElement>('.ornament-display')?.style.transform).toBe(
      'scaleX(-1)',
    );
  });

  test('text and image ornaments; an unknown id shows nothing', async () => {
    handlers['ornaments.display'] = () => ({
      dot: { kind: 'text', text: '\u2022' },
      leaf: { kind: 'image', path: 'assets/ornaments/img-leaf0000.png' },
    });
    const view = render(
      <>
        <OrnamentDisplay id="dot" size={1.5} />
        <OrnamentDisplay id="leaf" size={1} />
        <OrnamentDisplay id="nowhere" size={1} />
      </>,
    );
    await waitFor(() => {
      expect(view.container.querySelector('img')).not.toBeNull();
    });
    const text = view.container.querySelector<HTMLElement>('[data-kind="text"]');
    expect(text?.textContent).toBe('\u2022');
    expect(text?.style.fontSize).toBe('1.5em');
    const img = view.container.querySelector('img');
    expect(img?.getAttribute('src')).toMatch(/assets\/ornaments\/img-leaf0000\.png$/);
    expect(img?.style.maxHeight).toBe('2em');
    await act(() => Promise.resolve());
    expect(view.container.querySelector('[data-ornament-id="nowhere"]')).toBeNull();
  });
});
