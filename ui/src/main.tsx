import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { openExternalOrReport } from './app/actions';
import { App } from './app/App';
import { installGlobalErrorLogging, installPageGuards } from './app/pageGuards';
import { start } from './app/start';
import { reportPageError } from './bridge/telemetry';
import { ErrorBoundary } from './components/ErrorBoundary';
import { applyThemeToDocument } from './stores/themeStore';
import './styles/app.css';

installGlobalErrorLogging(window, reportPageError);
installPageGuards(document, {
  openExternal: (url) => {
    void openExternalOrReport(url);
  },
});
applyThemeToDocument();

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element.');
createRoot(container).render(
  <StrictMode>
    <ErrorBoundary>
      <App />
    </ErrorBoundary>
  </StrictMode>,
);

void start(window);
