import { useLayoutEffect, useState } from 'react';
import { errorMessage } from '../bridge/errors';
import { dismissCelebration, useOnboardingStore } from './onboardingStore';
import { cardPlacement } from './placement';

/**
 * The checklist card of the first milestone. It sits under the control that performs the next
 * step when one is on screen (`data-onboarding-target`), else in the window's top right corner.
 */
export function CompletionCard() {
  const state = useOnboardingStore();
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const shown =
    state.isInitialized &&
    !state.showsWelcome &&
    !state.celebrationDismissed &&
    (state.isActivated || state.onboardingStartedAt !== null);
  const done = state.checkpoints.manuscriptImported;

  useLayoutEffect(() => {
    if (!shown) return;
    const place = () => {
      const target = done ? null : document.querySelector('[data-onboarding-target]');
      const rect = target?.getBoundingClientRect() ?? null;
      setPosition(cardPlacement(rect, { width: window.innerWidth, height: window.innerHeight }));
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [shown, done]);

  if (!shown || !position) return null;
  return (
    <div
      className="completion-card"
      role="status"
      style={{ left: position.left, top: position.top, width: 288 }}
    >
      {done ? <p className="completion-card__title">You’re all set!</p> : null}
      <ul className="completion-card__items">
        <li className={done ? 'is-done' : ''}>
          <span aria-hidden="true">{done ? '✓' : '○'}</span> Import or create a project
        </li>
      </ul>
      <button
        type="button"
        className="button"
        onClick={() => {
          dismissCelebration().catch((error: unknown) => {
            console.error('[welcome] Dismiss failed:', errorMessage(error));
          });
        }}
      >
        Dismiss
      </button>
    </div>
  );
}
