let signalled = false;

/**
 * Tells the host the first frame is on screen, so it can show the hidden window without a
 * blank flash. A page that is not visible gets no animation frames, so it signals at once:
 * a hidden window would otherwise wait for a frame that only showing it can bring.
 */
export function signalWindowReady(send: () => Promise<unknown>, doc: Document = document): void {
  if (signalled) return;
  signalled = true;
  let sent = false;
  const fire = (): void => {
    if (sent) return;
    sent = true;
    send().catch((error: unknown) => {
      console.error('[window_ready]', error);
    });
  };
  if (doc.visibilityState === 'hidden') {
    setTimeout(fire, 0);
    return;
  }
  requestAnimationFrame(() => {
    requestAnimationFrame(fire);
  });
  setTimeout(fire, 500);
}

/** Only for tests that need a fresh start. */
export function resetWindowReadyForTests(): void {
  signalled = false;
}
