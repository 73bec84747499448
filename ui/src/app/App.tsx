import { useEffect } from 'react';
import { windowReady } from '../bridge/commands';
import { PageMessage } from '../components/PageMessage';
import { useAppStore } from '../stores/appStore';
import { Shell } from './Shell';
import { signalWindowReady } from './windowReady';

function ReloadButton({ label }: { label: string }) {
  return (
    <button
      type="button"
      className="button button--primary"
      onClick={() => {
        window.location.reload();
      }}
    >
      {label}
    </button>
  );
}

export function App() {
  const phase = useAppStore((state) => state.phase);
  const info = useAppStore((state) => state.info);
  const failure = useAppStore((state) => state.failure);

  useEffect(() => {
    // Without a connection there is no host to tell.
    if (phase !== 'connecting' && phase !== 'failed') signalWindowReady(windowReady);
  }, [phase]);

  switch (phase) {
    case 'connecting':
      return <div className="connecting" aria-busy="true" />;
    case 'ready':
      return info ? <Shell info={info} /> : null;
    case 'failed':
      return (
        <PageMessage
          title="This page is not connected"
          text={failure ?? ''}
          actions={<ReloadButton label="Try Again" />}
        />
      );
    case 'lost':
      return (
        <PageMessage
          title="The connection to Folioforge was lost"
          text="Folioforge stopped answering this page. If it is still running, reload the page; otherwise start it again."
          actions={<ReloadButton label="Reload" />}
        />
      );
    case 'stopped':
      return (
        <PageMessage tone="calm" title="Folioforge has stopped." text="You can close this tab." />
      );
  }
}
