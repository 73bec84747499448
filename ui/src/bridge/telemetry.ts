import { invoke } from './index';
import type { TelemetryPageFeature, TelemetryState } from './types';

export type { TelemetryPageFeature, TelemetryState } from './types';

export const getTelemetryState = (): Promise<TelemetryState> => invoke('telemetry.getState');

/**
 * Stores the author's choice; the core applies it at once and answers the new state. The host's
 * crash handler is told the effective value too (a failure there changes nothing).
 */
export async function setTelemetryEnabled(enabled: boolean): Promise<TelemetryState> {
  const state = await invoke('telemetry.setEnabled', { enabled });
  await invoke('set_native_telemetry_enabled', { enabled: state.enabled }).catch(() => null);
  return state;
}

/** A page that keeps failing in a loop must not flood the core with copies. */
const MAX_PAGE_REPORTS = 25;
let pageReports = 0;

/**
 * Hands an error the page caught to the core, which drops it unless the author opted in and
 * scrubs it before anything leaves. Never throws and never reports its own failure.
 */
export function reportPageError(feature: TelemetryPageFeature, error: unknown): void {
  if (pageReports >= MAX_PAGE_REPORTS) return;
  pageReports += 1;
  try {
    const isError = error instanceof Error;
    const message = isError
      ? error.message
      : typeof error === 'string'
        ? error
        : 'A value that is not an error was thrown.';
    void invoke('telemetry.captureError', {
      feature,
      message: message || 'Unknown error',
      name: isError ? error.name : null,
      stack: isError && typeof error.stack === 'string' ? error.stack : null,
    }).catch(() => undefined);
  } catch {
    // Reporting is best effort: the page goes on either way.
  }
}
