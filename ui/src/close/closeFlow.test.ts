import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';
import {
  cancelQuit,
  confirmQuit,
  exitApplication,
  handleCloseRequest,
  installBeforeUnloadGuard,
  useCloseStore,
  type CloseCommands,
} from './closeFlow';
import { hasUnsavedChanges, registerBeforeClose, registerUnsavedChangesCheck } from './registry';

let registrations: (() => void)[] = [];
const track = (unregister: () => void) => registrations.push(unregister);

function commands(overrides: Partial<CloseCommands> = {}) {
  return {
    windowClose: vi.fn(() => Promise.resolve(null)),
    exitApp: vi.fn(() => Promise.resolve(null)),
    report: vi.fn(),
    setExiting: vi.fn(),
    ...overrides,
  } satisfies CloseCommands;
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  for (const unregister of registrations) unregister();
  registrations = [];
  useCloseStore.setState({ confirming: false, saving: false, error: null });
});

describe('closing the window', () => {
  it('closes at once when nothing is unsaved', async () => {
    const c = commands();
    track(registerUnsavedChangesCheck(() => false));
    await handleCloseRequest(c);
    expect(c.windowClose).toHaveBeenCalledTimes(1);
    expect(useCloseStore.getState().confirming).toBe(false);
  });

  it('asks first when a feature holds unsaved changes, and Cancel keeps the window', async () => {
    const c = commands();
    track(registerUnsavedChangesCheck(() => true));
    await handleCloseRequest(c);
    expect(useCloseStore.getState().confirming).toBe(true);
    expect(c.windowClose).not.toHaveBeenCalled();
    // A second request while asking does not stack another question or close.
    await handleCloseRequest(c);
    expect(c.windowClose).not.toHaveBeenCalled();
    cancelQuit();
    expect(useCloseStore.getState().confirming).toBe(false);
    expect(c.windowClose).not.toHaveBeenCalled();
  });

  it('Quit saves, then closes', async () => {
    const order: string[] = [];
    const c = commands({
      windowClose: vi.fn(() => {
        order.push('close');
        return Promise.resolve(null);
      }),
    });
    track(registerUnsavedChangesCheck(() => true));
    track(registerBeforeClose(() => void order.push('flush editor')));
    track(
      registerBeforeClose(async () => {
        await Promise.resolve();
        order.push('save project');
      }),
    );
    await handleCloseRequest(c);
    await confirmQuit(c);
    expect(order).toEqual(['flush editor', 'save project', 'close']);
    expect(useCloseStore.getState()).toMatchObject({ confirming: false, saving: false });
  });

  it('Quit keeps the window open and says why when the save fails', async () => {
    const c = commands();
    const later = vi.fn();
    track(registerUnsavedChangesCheck(() => true));
    track(
      registerBeforeClose(() => {
        throw new Error('The disk is full.');
      }),
    );
    track(registerBeforeClose(later));
    await handleCloseRequest(c);
    await confirmQuit(c);
    expect(c.windowClose).not.toHaveBeenCalled();
    expect(later).not.toHaveBeenCalled();
    expect(useCloseStore.getState()).toMatchObject({ confirming: true, saving: false });
    expect(useCloseStore.getState().error).toContain('The disk is full.');
  });

  it('closes the project after every editor flushed, whatever the registration order', async () => {
    const order: string[] = [];
    const c = commands();
    track(registerBeforeClose(() => void order.push('close project'), { final: true }));
    track(registerBeforeClose(() => void order.push('flush scene editor')));
    track(registerBeforeClose(() => void order.push('flush reference editor')));
    await exitApplication(c);
    expect(order).toEqual(['flush scene editor', 'flush reference editor', 'close project']);
  });

  it('treats a check that throws as unsaved rather than closing over lost work', () => {
    track(
      registerUnsavedChangesCheck(() => {
        throw new Error('store not ready');
      }),
    );
    expect(hasUnsavedChanges()).toBe(true);
  });

  it('forgets a check once unregistered', () => {
    const unregister = registerUnsavedChangesCheck(() => true);
    unregister();
    expect(hasUnsavedChanges()).toBe(false);
  });

  it('reports a window that refuses to close', async () => {
    const c = commands({ windowClose: vi.fn(() => Promise.reject(new Error('No window.'))) });
    await handleCloseRequest(c);
    expect(c.report).toHaveBeenCalledWith('The window could not be closed', 'No window.');
  });
});

describe('closing a browser tab', () => {
  it('asks the browser to confirm only while something is unsaved', () => {
    const uninstall = installBeforeUnloadGuard(window);
    const unload = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(unload()).toBe(false);
    track(registerUnsavedChangesCheck(() => true));
    expect(unload()).toBe(true);
    uninstall();
    expect(unload()).toBe(false);
  });
});

describe('exiting the application', () => {
  it('saves first, then exits', async () => {
    const c = commands();
    const save = vi.fn();
    track(registerBeforeClose(save));
    await exitApplication(c);
    expect(save).toHaveBeenCalledTimes(1);
    expect(c.setExiting).toHaveBeenCalledWith(true);
    expect(c.exitApp).toHaveBeenCalledTimes(1);
  });

  it('stays open and says why when saving fails', async () => {
    const c = commands();
    track(registerBeforeClose(() => Promise.reject(new Error('The folder is read-only.'))));
    await exitApplication(c);
    expect(c.exitApp).not.toHaveBeenCalled();
    expect(c.report).toHaveBeenCalledWith(
      'Folioforge stays open',
      'Your changes could not be saved. The folder is read-only.',
    );
  });

  it('takes a connection that ends during the exit as success', async () => {
    const c = commands({
      exitApp: vi.fn(() => Promise.reject(new BridgeError('disconnected', 'gone'))),
    });
    await exitApplication(c);
    expect(c.report).not.toHaveBeenCalled();
    expect(c.setExiting).not.toHaveBeenCalledWith(false);
  });

  it('reports a refused exit and expects the connection to stay', async () => {
    const c = commands({
      exitApp: vi.fn(() => Promise.reject(new BridgeError('internal', 'Could not stop.'))),
    });
    await exitApplication(c);
    expect(c.setExiting).toHaveBeenLastCalledWith(false);
    expect(c.report).toHaveBeenCalledWith('Folioforge could not exit', 'Could not stop.');
  });
});
