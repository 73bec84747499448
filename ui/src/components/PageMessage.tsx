import type { ReactNode } from 'react';

interface PageMessageProps {
  title: string;
  text: string;
  tone?: 'calm' | 'problem';
  actions?: ReactNode;
}

/** A whole-page statement for when the shell cannot run: refused, lost or stopped. */
export function PageMessage({ title, text, tone = 'problem', actions }: PageMessageProps) {
  return (
    <main className={`page-message page-message--${tone}`}>
      <div className="page-message__panel" role={tone === 'problem' ? 'alert' : 'status'}>
        <p className="page-message__brand">Folioforge</p>
        <h1 className="page-message__title">{title}</h1>
        <p className="page-message__text">{text}</p>
        {actions ? <div className="page-message__actions">{actions}</div> : null}
      </div>
    </main>
  );
}
