import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';
import type { AIProviderEntry, AISettingsState } from '../bridge/types';
import { snapshot } from '../tree/fixture';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { AISettings } = await import('./AISettings');
const { typedNumber, STORED_KEY_PLACEHOLDER, MEMORY_ONLY_NOTICE } =
  await import('./aiSettingsTexts');
const { SetKeyHint } = await import('./SetKeyHint');
const { useAISettingsStore, keyStored, SET_KEY_HINT } = await import('./aiSettingsStore');
const { useEditorStore } = await import('../stores/editorStore');

const KEY = 'sk-ant-api03-secret-value-0123456789';

const PROVIDERS: AIProviderEntry[] = [
  {
    id: 'anthropic',
    label: 'Anthropic',
    allowsCustomModel: false,
    keyPlaceholder: 'sk-ant-...',
    keyUrl: 'https://console.anthropic.com/settings/keys',
    defaultBaseUrl: 'https://api.anthropic.com',
    models: [
      { value: 'claude-sonnet-4-6', label: 'Claude Sonnet 4.6' },
      { value: 'claude-haiku-4-20250514', label: 'Claude Haiku 4' },
    ],
  },
  {
    id: 'openai',
    label: 'OpenAI',
    allowsCustomModel: false,
    keyPlaceholder: 'sk-...',
    keyUrl: 'https://platform.openai.com/api-keys',
    defaultBaseUrl: 'https://api.openai.com/v1',
    models: [
      { value: 'gpt-4o', label: 'GPT-4o' },
      { value: 'gpt-4o-mini', label: 'GPT-4o Mini' },
      { value: 'o3-mini', label: 'o3-mini' },
    ],
  },
  {
    id: 'openrouter',
    label: 'OpenRouter',
    allowsCustomModel: true,
    keyPlaceholder: 'sk-or-...',
    keyUrl: 'https://openrouter.ai/keys',
    defaultBaseUrl: 'https://openrouter.ai/api/v1',
    models: [
      { value: 'anthropic/claude-sonnet-4-6', label: 'Claude Sonnet 4.6' },
      { value: 'openai/gpt-4o', label: 'GPT-4o' },
    ],
  },
  {
    id: 'custom',
    label: 'Custom (OpenAI-compatible)',
    allowsCustomModel: true,
    keyPlaceholder: 'API key...',
    keyUrl: '',
    defaultBaseUrl: '',
    models: [],
  },
];

interface Core {
  state: AISettingsState;
  keys: Record<string, string>;
  notice: string | null;
}

/** A core that keeps the settings it is given and, like the real one, never answers a key. */
function core(start: Partial<AISettingsState> = {}, notice: string | null = null): Core {
  const c: Core = {
    notice,
    keys: {},
    state: {
      provider: 'anthropic',
      model: 'claude-sonnet-4-6',
      currentModelKey: 'byok:anthropic:claude-sonnet-4-6',
      topP: { anthropic: null, openai: 0.7, openrouter: null, custom: null },
      keysStored: { anthropic: false, openai: false, openrouter: false, custom: false },
      baseUrls: {},
      keyringAvailable: notice === null,
      catalogue: { providers: PROVIDERS, pricesAsOf: '2026-06-01' },
      ...start,
    },
  };
  const answer = () => Promise.resolve(structuredClone(c.state));
  invoke.mockImplementation((command, args = {}) => {
    const provider = typeof args.provider === 'string' ? args.provider : '';
    switch (command) {
      case 'aiSettings.get':
        return answer();
      case 'aiSettings.saveProvider': {
        const entry = PROVIDERS.find((p) => p.id === provider);
        c.state.provider = provider;
        if (entry?.models[0]) c.state.model = entry.models[0].value;
        return answer();
      }
      case 'aiSettings.saveModel':
        c.state.model = String(args.model);
        return answer();
      case 'aiSettings.saveTopP': {
        // The core's rule: above 0 and at most 1, or null.
        const value = args.value as number | null;
        if (value !== null && !(value > 0 && value <= 1))
          return Promise.reject(new BridgeError('invalid_top_p', 'top_p must be above 0.'));
        c.state.topP[provider] = value;
        return answer();
      }
      case 'aiSettings.saveBaseUrl':
        c.state.baseUrls[provider] = String(args.url);
        return answer();
      case 'aiSettings.saveApiKey': {
        const key = String(args.key);
        c.keys = Object.fromEntries(Object.entries(c.keys).filter(([id]) => id !== provider));
        if (key) c.keys[provider] = key;
        c.state.keysStored[provider] = Boolean(key);
        return Promise.resolve({ stored: Boolean(key), notice: key ? c.notice : null });
      }
      case 'editorStore.setSkipAnalysisCostConfirm':
      case 'open_external':
        return Promise.resolve(null);
      default:
        return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
    }
  });
  return c;
}

const calls = (name: string) =>
  invoke.mock.calls.filter(([command]) => command === name).map(([, args]) => args);

async function mount() {
  const view = render(<AISettings />);
  await screen.findByRole('combobox', { name: 'Provider' });
  return view;
}

const modelOptions = () =>
  Array.from(screen.getByRole<HTMLSelectElement>('combobox', { name: 'Model' }).options).map(
    (o) => o.textContent,
  );
const keyField = (name = 'API Key') => screen.getByLabelText<HTMLInputElement>(name);

beforeEach(() => {
  useAISettingsStore.setState({ state: null, loadError: null });
});

afterEach(() => {
  invoke.mockReset();
  useEditorStore.setState({ loaded: false, state: null });
});

describe('the AI configuration', () => {
  it('lists the providers; switching one shows its models, its top_p and the keys it needs', async () => {
    core();
    await mount();
    const provider = screen.getByRole<HTMLSelectElement>('combobox', { name: 'Provider' });
    expect(Array.from(provider.options).map((o) => o.textContent)).toEqual(
      PROVIDERS.map((p) => p.label),
    );
    expect(modelOptions()).toEqual(['Claude Sonnet 4.6', 'Claude Haiku 4']);
    expect(screen.getByLabelText('OpenAI Key')).toBeTruthy();
    expect(
      screen.getByText('Required for cover generation (DALL-E). Stored locally.'),
    ).toBeTruthy();
    // A provider without free text offers no toggle.
    expect(screen.queryByRole('button', { name: 'Enter custom model ID' })).toBeNull();

    fireEvent.change(provider, { target: { value: 'openai' } });
    await waitFor(() => {
      expect(modelOptions()).toEqual(['GPT-4o', 'GPT-4o Mini', 'o3-mini']);
    });
    expect(calls('aiSettings.saveProvider')).toEqual([{ provider: 'openai' }]);
    expect(screen.getByRole<HTMLSelectElement>('combobox', { name: 'Model' }).value).toBe('gpt-4o');
    expect(screen.getByRole<HTMLInputElement>('textbox', { name: 'top_p (sampling)' }).value).toBe(
      '0.7',
    );
    // OpenAI's own key is the API key now: no second field.
    expect(screen.queryByLabelText('OpenAI Key')).toBeNull();
    expect(keyField().placeholder).toBe('sk-...');

    fireEvent.change(screen.getByRole('combobox', { name: 'Model' }), {
      target: { value: 'o3-mini' },
    });
    await waitFor(() => {
      expect(calls('aiSettings.saveModel')).toEqual([{ model: 'o3-mini' }]);
    });
  });

  it('free text on a provider that allows it: toggled, trimmed, never blank, reset on the way back', async () => {
    core({ provider: 'openrouter', model: 'anthropic/claude-sonnet-4-6' });
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Enter custom model ID' }));
    const field = screen.getByPlaceholderText<HTMLInputElement>('e.g. anthropic/claude-sonnet-4-6');
    fireEvent.change(field, { target: { value: '   ' } });
    expect(calls('aiSettings.saveModel')).toEqual([]);
    fireEvent.change(field, { target: { value: '  vendor/model-x ' } });
    await waitFor(() => {
      expect(calls('aiSettings.saveModel')).toEqual([{ model: 'vendor/model-x' }]);
    });
    expect(field.value).toBe('  vendor/model-x ');

    fireEvent.click(screen.getByRole('button', { name: 'Use featured list' }));
    await waitFor(() => {
      expect(screen.getByRole<HTMLSelectElement>('combobox', { name: 'Model' }).value).toBe(
        'anthropic/claude-sonnet-4-6',
      );
    });
    expect(calls('aiSettings.saveModel').at(-1)).toEqual({ model: 'anthropic/claude-sonnet-4-6' });
  });

  it('opens on the text field when the stored model is not a featured one', async () => {
    core({ provider: 'openrouter', model: 'vendor/model-x' });
    await mount();
    expect(screen.getByPlaceholderText<HTMLInputElement>(/e\.g\./).value).toBe('vendor/model-x');
    expect(screen.getByRole('button', { name: 'Use featured list' })).toBeTruthy();
  });

  it('sends a key once, when the field is left, and then shows only that one is stored', async () => {
    const c = core();
    await mount();
    const field = keyField();
    expect(field.type).toBe('password');
    expect(field.placeholder).toBe('sk-ant-...');
    fireEvent.change(field, { target: { value: ` ${KEY} ` } });
    expect(calls('aiSettings.saveApiKey')).toEqual([]);
    fireEvent.blur(field);
    await waitFor(() => {
      expect(keyField().placeholder).toBe(STORED_KEY_PLACEHOLDER);
    });
    expect(calls('aiSettings.saveApiKey')).toEqual([{ provider: 'anthropic', key: KEY }]);
    expect(c.keys.anthropic).toBe(KEY);
    expect(keyField().value).toBe('');
    expect(document.body.innerHTML).not.toContain(KEY);
    expect(keyStored('anthropic')).toBe(true);
    // Leaving the empty field again sends nothing.
    fireEvent.blur(keyField());
    expect(calls('aiSettings.saveApiKey')).toHaveLength(1);
    expect(screen.queryByText(MEMORY_ONLY_NOTICE)).toBeNull();
  });

  it('Enter saves the OpenAI key under "openai" whichever provider is selected', async () => {
    const c = core();
    await mount();
    const field = keyField('OpenAI Key');
    fireEvent.change(field, { target: { value: 'sk-proj-cover-key' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => {
      expect(keyField('OpenAI Key').placeholder).toBe(STORED_KEY_PLACEHOLDER);
    });
    expect(c.keys).toEqual({ openai: 'sk-proj-cover-key' });
    expect(keyField().placeholder).toBe('sk-ant-...');
  });

  it('clearing a stored key removes it and brings the provider placeholder back', async () => {
    const c = core({
      keysStored: { anthropic: true, openai: false, openrouter: false, custom: false },
    });
    c.keys.anthropic = KEY;
    await mount();
    expect(keyField().placeholder).toBe(STORED_KEY_PLACEHOLDER);
    fireEvent.click(screen.getByRole('button', { name: 'Clear API Key' }));
    await waitFor(() => {
      expect(keyField().placeholder).toBe('sk-ant-...');
    });
    expect(calls('aiSettings.saveApiKey')).toEqual([{ provider: 'anthropic', key: '' }]);
    expect(c.keys).toEqual({});
    expect(keyStored('anthropic')).toBe(false);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Clear API Key' }).disabled).toBe(
      true,
    );
  });

  it('Clear drops a key being typed without ever sending it', async () => {
    core();
    await mount();
    fireEvent.change(keyField(), { target: { value: KEY } });
    const clear = screen.getByRole('button', { name: 'Clear API Key' });
    // As a browser does: a press that is not prevented moves the focus out of the field first.
    if (fireEvent.mouseDown(clear)) fireEvent.blur(keyField());
    fireEvent.click(clear);
    expect(keyField().value).toBe('');
    await act(async () => {
      await Promise.resolve();
    });
    expect(calls('aiSettings.saveApiKey')).toEqual([]);
  });

  it('says when a key is kept in memory only, and again when the screen reopens', async () => {
    core({}, MEMORY_ONLY_NOTICE);
    const view = await mount();
    fireEvent.change(keyField(), { target: { value: KEY } });
    fireEvent.blur(keyField());
    expect(await screen.findByText(MEMORY_ONLY_NOTICE)).toBeTruthy();
    view.unmount();
    await mount();
    expect(await screen.findByText(MEMORY_ONLY_NOTICE)).toBeTruthy();
  });

  it('a key the core could not store says why and shows none stored', async () => {
    core();
    await mount();
    invoke.mockImplementation((command) =>
      command === 'aiSettings.saveApiKey'
        ? Promise.reject(new BridgeError('key_not_stored', 'The keyring refused the key.'))
        : Promise.reject(new BridgeError('unknown', command)),
    );
    fireEvent.change(keyField(), { target: { value: KEY } });
    fireEvent.blur(keyField());
    expect((await screen.findByRole('alert')).textContent).toBe('The keyring refused the key.');
    expect(keyField().placeholder).toBe('sk-ant-...');
    expect(keyField().value).toBe('');
  });

  it.each([
    ['0.5', 0.5],
    ['1', 1],
    ['.25', 0.25],
    [' 2.5e-1 ', 0.25],
    ['', null],
  ])('top_p %j is saved as %j', async (text, saved) => {
    core({ topP: { anthropic: 0.9, openai: null, openrouter: null, custom: null } });
    await mount();
    const field = screen.getByRole('textbox', { name: 'top_p (sampling)' });
    fireEvent.change(field, { target: { value: text } });
    await waitFor(() => {
      expect(useAISettingsStore.getState().state?.topP.anthropic).toBe(saved);
    });
    expect(calls('aiSettings.saveTopP')).toEqual([{ provider: 'anthropic', value: saved }]);
  });

  it.each(['abc', '0x1', '0.5.1', 'Infinity', '.', '1,5'])(
    'top_p %j is not a number: it stays in the field and nothing is sent',
    async (text) => {
      core();
      await mount();
      const field = screen.getByRole<HTMLInputElement>('textbox', { name: 'top_p (sampling)' });
      fireEvent.change(field, { target: { value: text } });
      expect(field.value).toBe(text);
      expect(calls('aiSettings.saveTopP')).toEqual([]);
      expect(typedNumber(text)).toBeNull();
    },
  );

  it.each(['0', '1.5', '-0.5'])(
    'top_p %j out of range stays in the field, and the override kept is the last good one',
    async (text) => {
      const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      core({ topP: { anthropic: 0.9, openai: null, openrouter: null, custom: null } });
      await mount();
      const field = screen.getByRole<HTMLInputElement>('textbox', { name: 'top_p (sampling)' });
      fireEvent.change(field, { target: { value: text } });
      await waitFor(() => {
        expect(calls('aiSettings.saveTopP')).toHaveLength(1);
      });
      await act(async () => {
        await Promise.resolve();
      });
      expect(field.value).toBe(text);
      expect(useAISettingsStore.getState().state?.topP.anthropic).toBe(0.9);
      expect(screen.queryByRole('alert')).toBeNull();
      // A refusal the author caused is no fault to report.
      expect(errors).not.toHaveBeenCalled();
      errors.mockRestore();
    },
  );

  it('opens the provider key page outside the application', async () => {
    core();
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Get a key from Anthropic' }));
    await waitFor(() => {
      expect(calls('open_external')).toEqual([
        { url: 'https://console.anthropic.com/settings/keys' },
      ]);
    });
  });

  it('a custom server takes its address; its key is optional', async () => {
    core({ provider: 'custom', model: 'local-model' });
    await mount();
    expect(screen.queryByRole('button', { name: /Get a key/ })).toBeNull();
    const address = screen.getByRole('textbox', { name: 'Server address' });
    fireEvent.change(address, { target: { value: 'http://127.0.0.1:8080/v1' } });
    fireEvent.blur(address);
    await waitFor(() => {
      expect(calls('aiSettings.saveBaseUrl')).toEqual([
        { provider: 'custom', url: 'http://127.0.0.1:8080/v1' },
      ]);
    });
    expect(screen.getByPlaceholderText<HTMLInputElement>(/e\.g\./).value).toBe('local-model');
  });

  it('shows the disclosure, and the confirmation switch only with a project open', async () => {
    core();
    const view = await mount();
    expect(
      screen.getByText(
        'AI analysis is deterministic and runs on-demand. Your manuscripts are never used to train AI models. API calls go directly to your chosen provider—Folioforge does not store or audit your content.',
      ),
    ).toBeTruthy();
    expect(
      screen.getByText(/Your key is stored locally and never sent to our servers\./),
    ).toBeTruthy();
    expect(
      screen.queryByRole('checkbox', { name: 'Confirm before running AI analysis' }),
    ).toBeNull();
    view.unmount();

    useEditorStore.setState({ loaded: true, state: snapshot({ skipAnalysisCostConfirm: false }) });
    await mount();
    const box = screen.getByRole<HTMLInputElement>('checkbox', {
      name: 'Confirm before running AI analysis',
    });
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    await waitFor(() => {
      expect(calls('editorStore.setSkipAnalysisCostConfirm')).toEqual([{ skip: true }]);
    });
    act(() => {
      useEditorStore.setState({ state: snapshot({ skipAnalysisCostConfirm: true }) });
    });
    expect(box.checked).toBe(false);
  });
});

describe('the hint on disabled AI actions', () => {
  it('shows until the selected provider has a key; a custom server needs none', async () => {
    core();
    render(<SetKeyHint />);
    expect(screen.getByText(SET_KEY_HINT)).toBeTruthy();
    await waitFor(() => {
      expect(calls('aiSettings.get')).toHaveLength(1);
    });
    await act(async () => {
      await useAISettingsStore.getState().saveApiKey('anthropic', KEY);
    });
    expect(screen.queryByText(SET_KEY_HINT)).toBeNull();
    await act(async () => {
      await useAISettingsStore.getState().saveApiKey('anthropic', '');
    });
    expect(screen.getByText('Set your API key in Settings → AI')).toBeTruthy();
    await act(async () => {
      await useAISettingsStore.getState().saveProvider('custom');
    });
    expect(screen.queryByText(SET_KEY_HINT)).toBeNull();
    expect(within(document.body).queryByText(KEY)).toBeNull();
  });
});
