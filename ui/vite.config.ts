import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The dev server injects inline scripts and styles for hot reloading, which the strict
// Content-Security-Policy of the shipped page forbids; only the built page carries it.
function dropCspDuringDev(): Plugin {
  return {
    name: 'folioforge-drop-csp-during-dev',
    apply: 'serve',
    transformIndexHtml(html) {
      return html.replace(/\s*<meta\s+http-equiv="Content-Security-Policy"[^>]*>/, '');
    },
  };
}

// `FOLIOFORGE_SERVE=http://127.0.0.1:PORT npm run dev` lets the dev server talk to a running
// `folioforge serve`; the host only accepts its own origin, so the proxy presents it.
const serveTarget = process.env.FOLIOFORGE_SERVE;

export default defineConfig({
  base: './',
  plugins: [react(), dropCspDuringDev()],
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
  },
  server: serveTarget
    ? {
        proxy: {
          '/bridge': {
            target: serveTarget,
            ws: true,
            changeOrigin: true,
            headers: { Origin: new URL(serveTarget).origin },
          },
        },
      }
    : {},
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setup.ts'],
    restoreMocks: true,
  },
});
