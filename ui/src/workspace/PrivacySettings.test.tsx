import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TelemetryState } from '../bridge/types';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
}));

const { PrivacySettings } = await import('./PrivacySettings');

const LABEL = 'Send crash and error reports to help improve Folioforge';

/** A core whose reporter is configured or not, keeping the choice it is given. */
function core(configured: boolean, optedIn = false) {
  let state: TelemetryState = { configured, enabled: configured && optedIn, optedIn };
  invoke.mockImplementation((command, args) => {
    if (command === 'telemetry.getState') return Promise.resolve(state);
    if (command === 'telemetry.setEnabled') {
      const enabled = Boolean(args?.enabled);
      state = { configured, enabled: configured && enabled, optedIn: enabled };
      return Promise.resolve(state);
    }
    if (command === 'set_native_telemetry_enabled') return Promise.resolve(null);
    return Promise.reject(new Error(`unexpected ${command}`));
  });
}

afterEach(() => {
  invoke.mockReset();
});

describe('the privacy settings', () => {
  it('without an endpoint: the box is off and disabled, with the note and what is sent', async () => {
    core(false, true);
    render(<PrivacySettings />);
    expect(screen.getByText('Crash & Error Reports')).toBeTruthy();
    expect(
      await screen.findByText(/crash reporting is not configured in this build/i),
    ).toBeTruthy();
    const box = screen.getByRole('checkbox', { name: LABEL });
    expect((box as HTMLInputElement).disabled).toBe(true);
    // A stored opt-in does not show as on while nothing can be sent.
    expect((box as HTMLInputElement).checked).toBe(false);
    expect(screen.getByText(/once a reporting endpoint is configured/i)).toBeTruthy();
    expect(
      screen.getByText(
        'Manuscript content, titles, names, absolute file paths and personal data are never sent.',
      ),
    ).toBeTruthy();
    expect(screen.getByText(/error messages, stack traces, the application version/)).toBeTruthy();
    fireEvent.click(box);
    expect(invoke.mock.calls.some(([c]) => c === 'telemetry.setEnabled')).toBe(false);
  });

  it('with an endpoint: the stored choice shows, and a change goes to the core at once', async () => {
    core(true, false);
    render(<PrivacySettings />);
    const box = screen.getByRole<HTMLInputElement>('checkbox', { name: LABEL });
    await waitFor(() => {
      expect(box.disabled).toBe(false);
    });
    expect(box.checked).toBe(false);
    expect(screen.queryByText(/not configured/i)).toBeNull();
    fireEvent.click(box);
    await waitFor(() => {
      expect(box.checked).toBe(true);
    });
    expect(invoke).toHaveBeenCalledWith('telemetry.setEnabled', { enabled: true });
    // The host's switch gets the effective value.
    expect(invoke).toHaveBeenLastCalledWith('set_native_telemetry_enabled', { enabled: true });
    fireEvent.click(box);
    await waitFor(() => {
      expect(box.checked).toBe(false);
    });
    expect(invoke).toHaveBeenCalledWith('telemetry.setEnabled', { enabled: false });
    expect(invoke).toHaveBeenLastCalledWith('set_native_telemetry_enabled', { enabled: false });
  });

  it('a choice the core could not take leaves the box as it was and says so', async () => {
    core(true, false);
    render(<PrivacySettings />);
    const box = screen.getByRole<HTMLInputElement>('checkbox', { name: LABEL });
    await waitFor(() => {
      expect(box.disabled).toBe(false);
    });
    invoke.mockImplementation(() => Promise.reject(new Error('disconnected')));
    fireEvent.click(box);
    expect((await screen.findByRole('alert')).textContent).toBe(
      'The choice could not be saved. Try again.',
    );
    expect(box.checked).toBe(false);
  });
});
