// support.mjs - what the page's browser tests share: the system's Chromium, ovbrowse serve
// started and stopped as a user would, songs made by ffmpeg.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

export const BIN = process.env.OV_BIN;

export function findChromium() {
  if (process.env.OV_CHROMIUM) return process.env.OV_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (set OV_CHROMIUM)');
}

export function launchBrowser(...extraArgs) {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}

// ovbrowse serve in a scratch folder; resolves with its address once printed.
export async function startServer(scratch, library, ...extra) {
  // As a user runs it: a home of its own, no test variables.
  const env = { ...process.env, HOME: path.join(scratch, 'home') };
  for (const name of ['OV_PREFERENCES_DIR', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME'])
    delete env[name];
  fs.mkdirSync(env.HOME, { recursive: true });
  const proc = spawn(path.join(BIN, 'ovbrowse'), ['serve', '--library', library, ...extra],
                     { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const lines = readline.createInterface({ input: proc.stdout });
  const [address] = await once(lines, 'line');
  return { proc, address, printedAt: performance.now(), env, stderr: () => stderr };
}

// Stopped twice (a test that stops its own, then the end of the file), it is checked again.
export async function stopServer(server) {
  if (server.proc.exitCode !== null || server.proc.signalCode !== null) {
    assert.equal(server.proc.exitCode, 0, 'serve ended with ' + (server.proc.exitCode ?? server.proc.signalCode) + ': ' + server.stderr());
    return;
  }
  server.proc.kill('SIGTERM');
  const [code] = await once(server.proc, 'exit');
  assert.equal(code, 0, 'serve ended with ' + code + ': ' + server.stderr());
}

export const ffmpeg = (...args) =>
  execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-y', ...args], { timeout: 120000 });
