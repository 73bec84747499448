import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportPageError } from '../bridge/telemetry';

interface ErrorBoundaryState {
  error: Error | null;
}

function asError(value: unknown): Error {
  if (value instanceof Error) return value;
  return new Error(typeof value === 'string' ? value : 'An unknown error occurred.');
}

/** Keeps a failed render from leaving the author with a blank window. */
export class ErrorBoundary extends Component<{ children: ReactNode }, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error: asError(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[errorBoundary]', error, info.componentStack);
    reportPageError('errorBoundary', error);
  }

  private readonly recover = (): void => {
    this.setState({ error: null });
  };

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="page-message page-message--error" role="alert">
        <div className="page-message__panel">
          <h1 className="page-message__title">Something went wrong</h1>
          <p className="page-message__text">{error.message}</p>
          {error.stack ? <pre className="page-message__stack">{error.stack}</pre> : null}
          <div className="page-message__actions">
            <button type="button" className="button button--primary" onClick={this.recover}>
              Try to recover
            </button>
          </div>
        </div>
      </div>
    );
  }
}
