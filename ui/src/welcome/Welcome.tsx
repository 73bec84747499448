import { useState } from 'react';
import { errorMessage } from '../bridge/errors';
import { useWorkspaceStore } from '../stores/workspaceStore';
import {
  advanceStep,
  dismissOnboarding,
  startOnboarding,
  useOnboardingStore,
} from './onboardingStore';
import { loadSampleProject } from './sample';
import './welcome.css';

const report = (what: string) => (error: unknown) => {
  console.error(`[welcome] ${what} failed:`, errorMessage(error));
};

function Opening() {
  return (
    <div className="welcome__page">
      <h1 className="welcome__title">Welcome to Folioforge</h1>
      <p className="welcome__lead">
        Write your book here and get the kind of feedback an editor gives on every draft: how the
        structure holds, where the pace sags, how your characters change and which themes carry the
        story.
      </p>
      <div className="welcome__actions">
        <button
          type="button"
          className="button button--primary welcome__primary"
          onClick={() => void startOnboarding().catch(report('Get Started'))}
        >
          Get Started
        </button>
        <button
          type="button"
          className="welcome__link"
          onClick={() => void dismissOnboarding().catch(report('Skip introduction'))}
        >
          Skip introduction
        </button>
      </div>
    </div>
  );
}

const EXPLANATIONS: readonly { title: string; lead?: string; points: readonly string[] }[] = [
  {
    title: 'How Folioforge Works',
    lead: 'A writing environment built around your story:',
    points: [
      'Start by importing a manuscript you already have, or create a new project from scratch.',
      'Write, organise and develop it with the editor, cards, outline, notebook and structure views.',
      'When you are ready, ask for AI insights on your chapters and scenes.',
      'Shape the finished book in the style editor and export it for print or e-readers.',
    ],
  },
  {
    title: 'Your Narrative Coach',
    points: [
      'Guidance on structure, pacing, character arcs and themes, in plain language.',
      'Suggestions point at the passages they are about, so you can see what prompted them.',
      'You stay in control: nothing in your manuscript changes unless you change it.',
    ],
  },
  {
    title: 'About the AI',
    lead: 'Folioforge uses AI for analysis, not content generation.',
    points: [
      'It reads your text to describe what is there; it does not write your book for you.',
      'Analysis runs only when you ask for it, with the provider and key you choose.',
      'Your manuscript stays in your project folder on your own machine.',
    ],
  },
];

function Explanation({ step }: { step: number }) {
  const page = EXPLANATIONS[step - 1];
  if (!page) return null;
  return (
    <div className="welcome__page">
      <p className="welcome__step">
        {step} of {EXPLANATIONS.length}
      </p>
      <h1 className="welcome__title">{page.title}</h1>
      {page.lead ? <p className="welcome__lead">{page.lead}</p> : null}
      <ul className="welcome__points">
        {page.points.map((point) => (
          <li key={point}>{point}</li>
        ))}
      </ul>
      <div className="welcome__actions">
        <button
          type="button"
          className="button button--primary welcome__primary"
          onClick={() => void advanceStep().catch(report('Next'))}
        >
          Next
        </button>
      </div>
    </div>
  );
}

function Ready() {
  const [creating, setCreating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const importSample = async () => {
    setCreating(true);
    setFailure(null);
    try {
      await loadSampleProject();
    } catch (error) {
      setFailure(errorMessage(error));
    } finally {
      setCreating(false);
    }
  };
  return (
    <div className="welcome__page">
      <h1 className="welcome__title">Ready to begin</h1>
      <p className="welcome__lead">Import a manuscript or start from scratch with a new project.</p>
      <div className="welcome__choices">
        <button
          type="button"
          className="button button--primary welcome__primary"
          disabled={creating}
          onClick={() => {
            useWorkspaceStore.getState().openDialog('import');
          }}
        >
          Import Your Manuscript
        </button>
        <button
          type="button"
          className="button"
          disabled={creating}
          onClick={() => void importSample()}
        >
          {creating ? 'Creating project…' : 'Import Sample Project'}
        </button>
        <button
          type="button"
          className="button"
          disabled={creating}
          onClick={() => {
            void dismissOnboarding()
              .then(() => {
                useWorkspaceStore.getState().openDialog('new-project');
              })
              .catch(report('Create Empty Project'));
          }}
        >
          Create Empty Project
        </button>
      </div>
      {failure ? (
        <p className="welcome__failure" role="alert">
          {failure}
        </p>
      ) : null}
      <button
        type="button"
        className="welcome__link"
        onClick={() => void dismissOnboarding().catch(report('Skip to main screen'))}
      >
        Skip to main screen
      </button>
    </div>
  );
}

/** The first-run welcome, in place of the start screen (whose version line it keeps). */
export function Welcome({ version }: { version: string }) {
  const step = useOnboardingStore((s) => s.currentStep);
  return (
    <div className="welcome" aria-label="Welcome">
      {step <= 0 ? <Opening /> : step >= 4 ? <Ready /> : <Explanation step={step} />}
      <p className="welcome__version">Version {version}</p>
    </div>
  );
}
