// Keystroke-to-paint latency of the scene editor in headless Chromium, in a 20,000-word scene.
// A key's latency runs from its keydown event to the first task after the next animation
// frame, which is when the frame holding the typed character has been painted.
//
// Usage (after scripts/build): node bench/editor_typing.mjs [WORDS] [KEYS]
//   WORDS  words in the scene (default 20000); KEYS  keystrokes measured (default 300)
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createProjectFromStartScreen } from '../e2e/lib/author.mjs';
import { launchBrowser, openPage } from '../e2e/lib/browser.mjs';
import { startServer } from '../e2e/lib/server.mjs';

const words = Number(process.argv[2] ?? 20000);
const keys = Number(process.argv[3] ?? 300);

const VOCABULARY = (
  'the rain had stopped before she reached the harbour and the lamps along the quay ' +
  'were burning low while somewhere a dog barked twice and fell silent again as if ' +
  'it too had remembered something it would rather forget about the long winter'
).split(' ');

function sceneHtml(count) {
  const paragraphs = [];
  let made = 0;
  let seed = 7;
  while (made < count) {
    const length = 40 + (seed % 80);
    const picked = [];
    for (let i = 0; i < length && made < count; i += 1, made += 1) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      picked.push(VOCABULARY[seed % VOCABULARY.length]);
    }
    const text = picked.join(' ');
    paragraphs.push(`<p>${text[0].toUpperCase()}${text.slice(1)}.</p>`);
  }
  return paragraphs.join('');
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
};

const home = await mkdtemp(path.join(tmpdir(), 'folioforge-bench-home-'));
const server = await startServer({ settings: { lastProjectDirectory: home } });
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser.context);
  await page.goto(server.url);
  await createProjectFromStartScreen(page, 'Typing Bench');
  const editor = page.locator('.ProseMirror').first();
  await editor.waitFor({ timeout: 15000 });
  await editor.click();

  // The long scene arrives as one paste, as an author's imported chapter would.
  await page.evaluate((html) => {
    const target = document.querySelector('.ProseMirror');
    const data = new DataTransfer();
    data.setData('text/html', html);
    target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, sceneHtml(words));
  await page.waitForFunction(
    (n) => (document.querySelector('.ProseMirror')?.textContent ?? '').split(/\s+/).length >= n * 0.95,
    words,
    { timeout: 20000 },
  );
  await page.waitForTimeout(1500); // the first flush and autosave of the long text

  // Caret into the middle of the scene.
  await page.evaluate(() => {
    const paragraphs = document.querySelectorAll('.ProseMirror p');
    const middle = paragraphs[Math.floor(paragraphs.length / 2)];
    middle.scrollIntoView({ block: 'center' });
  });
  const box = await page.evaluate(() => {
    const paragraphs = document.querySelectorAll('.ProseMirror p');
    const r = paragraphs[Math.floor(paragraphs.length / 2)].getBoundingClientRect();
    return { x: r.left + 40, y: r.top + 8 };
  });
  await page.mouse.click(box.x, box.y);

  await page.evaluate(() => {
    window.__latencies = [];
    document.addEventListener(
      'keydown',
      (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => {
          setTimeout(() => window.__latencies.push(performance.now() - start), 0);
        });
      },
      true,
    );
  });
  const text = 'and the night went on much as before ';
  let typed = '';
  while (typed.length < keys) typed += text;
  await page.keyboard.type(typed.slice(0, keys), { delay: 30 });
  await page.waitForTimeout(300);
  const latencies = await page.evaluate(() => window.__latencies);
  const s = stats(latencies);
  console.log(
    `Keystroke to paint in a ${words.toLocaleString('en')}-word scene, ${latencies.length} keys (headless Chromium): ` +
      `median ${s.median.toFixed(1)} ms, p95 ${s.p95.toFixed(1)} ms, max ${s.max.toFixed(1)} ms`,
  );
} finally {
  await browser.close();
  await server.stop();
  await rm(home, { recursive: true, force: true });
}
