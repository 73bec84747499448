import { useEffect, useRef, useState } from 'react';
import { projectAssetUrl } from '../assets/assetUrl';
import { errorMessage } from '../bridge';
import { openResearchFile, readAttachment, type NotebookItem } from '../bridge/notebook';
import { ZOOM_MAX, ZOOM_MIN, zoomIn, zoomOut } from './notebookModel';

const isImage = (mime: string) => mime.startsWith('image/');
const isPdf = (mime: string) => mime === 'application/pdf';

function ImageAttachment({ url, name }: { url: string; name: string }) {
  const [zoom, setZoom] = useState(1);
  return (
    <div className="attachment-image">
      <div className="attachment-image__tools">
        <button
          type="button"
          className="button"
          onClick={() => {
            setZoom(zoomOut);
          }}
          disabled={zoom <= ZOOM_MIN}
        >
          Zoom Out
        </button>
        <button
          type="button"
          className="button"
          onClick={() => {
            setZoom(1);
          }}
        >
          {Math.round(zoom * 100)}%
        </button>
        <button
          type="button"
          className="button"
          onClick={() => {
            setZoom(zoomIn);
          }}
          disabled={zoom >= ZOOM_MAX}
        >
          Zoom In
        </button>
      </div>
      <div className="attachment-image__frame">
        {/* Through <img> only: an SVG drawn this way never runs its script. */}
        <img src={url} alt={name} style={{ transform: `scale(${zoom})` }} />
      </div>
    </div>
  );
}

/** Every page drawn into a canvas by pdf.js; the document's own scripts never run. */
function PdfAttachment({ url }: { url: string }) {
  const pages = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<'loading' | 'ready' | 'failed'>('loading');
  useEffect(() => {
    const run = { cancelled: false };
    const container = pages.current;
    void (async () => {
      try {
        const pdfjs = await import('pdfjs-dist');
        const worker = await import('pdfjs-dist/build/pdf.worker.min.mjs?url');
        pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
        const response = await fetch(url);
        if (!response.ok) throw new Error(`The file answered ${response.status}.`);
        const data = new Uint8Array(await response.arrayBuffer());
        const doc = await pdfjs.getDocument({
          data,
          isEvalSupported: false,
          enableXfa: false,
        }).promise;
        for (let n = 1; n <= doc.numPages && !run.cancelled; n += 1) {
          const page = await doc.getPage(n);
          const viewport = page.getViewport({ scale: 1.25 });
          const canvas = document.createElement('canvas');
          canvas.width = Math.floor(viewport.width);
          canvas.height = Math.floor(viewport.height);
          canvas.className = 'attachment-pdf__page';
          canvas.setAttribute('aria-label', `Page ${n}`);
          const context = canvas.getContext('2d');
          if (!context) throw new Error('No canvas to draw on.');
          container?.appendChild(canvas);
          await page.render({ canvasContext: context, viewport }).promise;
        }
        if (!run.cancelled) setState('ready');
      } catch (error) {
        console.error('[notebook] The PDF could not be shown:', error);
        if (!run.cancelled) setState('failed');
      }
    })();
    return () => {
      run.cancelled = true;
      if (container) container.replaceChildren();
    };
  }, [url]);
  return (
    <div className="attachment-pdf" data-state={state}>
      {state === 'loading' ? <p>Loading…</p> : null}
      {state === 'failed' ? <p role="alert">Failed to load file content.</p> : null}
      <div ref={pages} className="attachment-pdf__pages" />
    </div>
  );
}

/** Text, Markdown, web pages and web archives: their words, as the core reduced them. */
function TextAttachment({ id }: { id: string }) {
  const [html, setHtml] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const run = { cancelled: false };
    readAttachment(id)
      .then((content) => {
        if (!run.cancelled) setHtml(content);
      })
      .catch((error: unknown) => {
        console.error('[notebook] The file could not be read:', errorMessage(error));
        if (!run.cancelled) setFailed(true);
      });
    return () => {
      run.cancelled = true;
    };
  }, [id]);
  useEffect(() => {
    // The core has already reduced it to the content vocabulary: no script, no handler.
    if (box.current && html !== null) box.current.innerHTML = html;
  }, [html]);
  if (failed) return <p role="alert">Failed to load file content.</p>;
  if (html === null) return <p>Loading…</p>;
  return <div ref={box} className="attachment-text" data-testid="attachment-text" />;
}

export function AttachmentView({ item }: { item: NotebookItem }) {
  const [openFailure, setOpenFailure] = useState<string | null>(null);
  const mime = item.attachment?.mimeType ?? '';
  const path = item.attachmentPath ?? null;
  const name = item.attachment?.originalName || item.title;
  let body;
  if (!path) body = <p role="alert">Failed to load file content.</p>;
  else if (isImage(mime)) body = <ImageAttachment url={projectAssetUrl(path)} name={name} />;
  else if (isPdf(mime)) body = <PdfAttachment url={projectAssetUrl(path)} />;
  else body = <TextAttachment id={item.id} />;
  return (
    <section className="attachment" aria-label="Research file">
      <div className="attachment__bar">
        <span className="attachment__name">{name}</span>
        <button
          type="button"
          className="button"
          onClick={() => {
            openResearchFile(item.id)
              .then(() => {
                setOpenFailure(null);
              })
              .catch((error: unknown) => {
                setOpenFailure(errorMessage(error));
              });
          }}
        >
          Open in Default App
        </button>
      </div>
      {openFailure ? <p role="alert">{openFailure}</p> : null}
      {body}
    </section>
  );
}
