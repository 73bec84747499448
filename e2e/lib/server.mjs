import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const e2eRoot = path.resolve(here, '..');

export const folioforgeBin = process.env.FOLIOFORGE_BIN
  ? path.resolve(process.env.FOLIOFORGE_BIN)
  : path.resolve(e2eRoot, '../build/bin/folioforge');

const READY_LINE = /^Folioforge is running at (http:\/\/127\.0\.0\.1:(\d+)\/\?token=(\S+))$/;

/** An author past the first-run welcome: what a test that is not about the welcome starts from. */
export const WELCOME_DONE = {
  isFirstRun: false,
  onboardingDismissed: true,
  isActivated: true,
  celebrationDismissed: true,
};

/**
 * Starts `folioforge serve --port 0` with a fresh data folder and waits for the line that
 * carries its address. Everything the process prints is kept for failure messages. Unless
 * `welcome` is set, a new data folder starts past the first-run welcome.
 */
export async function startServer({
  timeoutMs = 20000,
  settings = null,
  dataDir: given = null,
  env = {},
  welcome = false,
} = {}) {
  // A data folder the caller gives outlives the server (a restart after a crash reads it).
  const dataDir = given ?? (await mkdtemp(path.join(tmpdir(), 'folioforge-e2e-data-')));
  // Application settings the run starts with (the last project folder, for instance).
  let written = settings;
  if (!welcome && (settings || !given) && !(settings && 'onboarding' in settings)) {
    written = { ...(settings ?? {}), onboarding: WELCOME_DONE };
  }
  if (written) {
    await writeFile(path.join(dataDir, 'folioforge-settings.json'), JSON.stringify(written, null, 2));
  }
  const child = spawn(folioforgeBin, ['serve', '--port', '0'], {
    env: { ...process.env, ...env, FOLIOFORGE_DATA_DIR: dataDir },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
  });

  const address = await new Promise((resolve, reject) => {
    let pending = '';
    const timer = setTimeout(() => {
      reject(new Error(`folioforge serve printed no address within ${timeoutMs} ms:\n${output}`));
    }, timeoutMs);
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(new Error(`Could not start ${folioforgeBin}: ${error.message}`));
    });
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      output += chunk;
    });
    child.stdout.on('data', (chunk) => {
      output += chunk;
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop() ?? '';
      for (const line of lines) {
        const match = READY_LINE.exec(line.trim());
        if (match) {
          clearTimeout(timer);
          resolve({ url: match[1], port: Number(match[2]), token: match[3] });
        }
      }
    });
    void exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`folioforge serve ended early (${code ?? signal}):\n${output}`));
    });
  });

  const origin = `http://127.0.0.1:${address.port}`;
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    }
    if (!given) await rm(dataDir, { recursive: true, force: true });
  };

  // A server without its built interface still starts; say so here rather than time out later.
  const page = await fetch(`${origin}/`).catch((error) => error);
  if (!(page instanceof Response) || page.status !== 200) {
    await stop();
    const status = page instanceof Response ? `HTTP ${page.status}` : String(page);
    throw new Error(`folioforge serve does not serve the interface (${status}):\n${output}`);
  }

  return {
    ...address,
    origin,
    dataDir,
    process: child,
    exited,
    output: () => output,
    stop,
  };
}
