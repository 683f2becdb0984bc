// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The browser module in headless Chromium: a page served from 127.0.0.1 imports it, hashes a few
// messages with both modules (strings as UTF-8, byte arrays, streamed with a copy, HMAC, names in
// upper case) and posts the results back, which must equal the crypthash tool's (CRYPTHASH_TOOL),
// with node:crypto's error codes for refused calls. The page is served from
// the staged package (CRYPTHASH_NODE_PACKAGE): browser/crypthash.mjs fetches ../wasm/*.wasm.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const CHROMIUM = '/usr/bin/chromium';
const TOOL = process.env.CRYPTHASH_TOOL;
const DIR = process.env.CRYPTHASH_NODE_PACKAGE;
const TIMEOUT_MS = 60000;

// The page's messages; the same function runs in the page (its source is sent with it).
function messages() {
  const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 131 + (i >>> 8)) & 0xff);
  return [['empty', ''], ['utf8', 'h\u00e9llo \u20ac'], ['block', pattern(161)], ['long', pattern(70000)]];
}

const PAGE_SCRIPT = `
import { init, createHash, createHmac, hash, getHashes, kernel } from './browser/crypthash.mjs';
${messages.toString()}
const results = [];
const codes = {};
try {
  for (const simd of [false, true]) {
    await init({ simd });
    for (const name of getHashes()) {
      for (const [label, message] of messages()) {
        const n = /^(xof|tree)/.test(name) ? 100 : undefined;
        const options = n ? { outputLength: n } : undefined;
        const h = createHash(name, options).update(message.slice(0, 7));
        const c = h.copy().update(message.slice(7));
        const add = (how, hex) => results.push({ simd, kernel: kernel(), name, label, how, hex });
        // hex by default, and names in any case
        add('one-shot', hash(name.toUpperCase(), message, options));
        add('copy', c.digest('hex'));
        add('base64', atob(h.update(message.slice(7)).digest('base64')).split('').map((ch) =>
          ch.charCodeAt(0).toString(16).padStart(2, '0')).join(''));
        if (name.startsWith('tree')) {
          const custom = { outputLength: 100, customization: 'ctx' };
          const t = createHash(name, custom).update(message.slice(0, 7));
          add('custom', hash(name, message, custom));
          add('custom copy', t.copy({ outputLength: 100 }).update(message.slice(7)).digest('hex'));
        }
        if (!n) {
          const mac = createHmac(name, 'key').update(message);
          add('hmac', mac.digest('hex'));
          if (mac.digest('hex') !== '') throw new Error('a second HMAC digest() is not empty');
        }
      }
    }
  }
  const finished = createHash('sponge384');
  finished.digest();
  const calls = {
    unknown: () => createHash('sha512'),
    xofMac: () => createHmac('xof128', 'k'),
    data: () => hash('sponge384', 42),
    key: () => createHmac('sponge384', {}),
    encoding: () => hash('sponge384', '', 'latin1'),
    length: () => createHash('sponge384', { outputLength: 32 }),
    range: () => createHash('xof128', { outputLength: -1 }),
    customLength: () => createHash('tree128', { customization: new Uint8Array(257) }),
    customOnSponge: () => hash('xof160', '', { customization: 'a' }),
    finished: () => finished.update('a'),
  };
  for (const [what, call] of Object.entries(calls)) {
    try {
      call();
      codes[what] = 'no error';
    } catch (err) {
      codes[what] = err.code;
    }
  }
  await fetch('/result', { method: 'POST', body: JSON.stringify({ results, codes }) });
} catch (err) {
  await fetch('/result', { method: 'POST', body: JSON.stringify({ error: String(err && err.stack || err) }) });
}
`;
const PAGE = `<!doctype html><meta charset="utf-8"><title>crypthash</title>
<script type="module">${PAGE_SCRIPT}</script>`;

const TYPES = { '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

function serve(onResult) {
  return http.createServer((req, res) => {
    if (req.method === 'POST' && req.url === '/result') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        res.end('ok');
        onResult(JSON.parse(body));
      });
      return;
    }
    // The package's files by their path in it, and nothing outside it.
    const file = req.url === '/' ? null : path.normalize(req.url).replace(/^(\/|\.\.)+/, '');
    if (file === null) {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(PAGE);
    } else if (TYPES[path.extname(file)] && fs.existsSync(path.join(DIR, file))) {
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] });
      res.end(fs.readFileSync(path.join(DIR, file)));
    } else {
      res.writeHead(404);
      res.end();
    }
  });
}

function tool(name, message, n, extra = []) {
  const args = ['-a', name, ...extra];
  if (n) args.push('-l', String(8 * n));
  const input = typeof message === 'string' ? Buffer.from(message, 'utf8') : Buffer.from(message);
  const line = execFileSync(TOOL, args, { input }).toString().trim();
  return line.includes(' = ') ? line.split(' = ')[1] : line.split(' ')[0]; // --hmac: tagged lines
}

// Skipped where Chromium is absent, but not in CI (CI set), whose set-up installs it.
const missing = !fs.existsSync(CHROMIUM) && `${CHROMIUM} is not installed (apt-get install chromium)`;
const skip = missing && !process.env.CI ? missing : false;

// A fresh profile, nothing fetched or updated in the background; the sandbox refuses to start
// as root, so root runs without it.
function chromiumArgs(profile, url) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return [...args, url];
}

test('the browser module in headless Chromium equals the tool on both modules', { skip, timeout: TIMEOUT_MS + 10000 }, async () => {
  assert.ok(!missing, `CI is set and ${missing}`);
  assert.ok(TOOL && DIR, 'CRYPTHASH_TOOL and CRYPTHASH_NODE_PACKAGE are set (run this through ctest)');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'crypthash-chromium-'));
  let chromium = null;
  let server = null;
  let timer = null;
  try {
    const posted = new Promise((resolve, reject) => {
      server = serve(resolve);
      timer = setTimeout(() => reject(new Error(`no result from the page within ${TIMEOUT_MS / 1000} s`)), TIMEOUT_MS);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const url = `http://127.0.0.1:${server.address().port}/`;
    // A process group of its own, so that the browser's helper processes end with it.
    chromium = spawn(CHROMIUM, chromiumArgs(profile, url), { detached: true, stdio: 'ignore' });
    const result = await posted;
    assert.strictEqual(result.error, undefined, `the page failed: ${result.error}`);

    const keyFile = path.join(profile, 'key');
    fs.writeFileSync(keyFile, 'key');
    const expected = new Map();
    // The tree instances, which the tool does not hash, against the package in Node (its addon).
    const node = require(DIR);
    for (const [label, message] of messages()) {
      for (const { name, extendable: xof, tree } of require(path.join(DIR, 'lib', 'wasm.js')).load().instances) {
        const digest = tree ? node.hash(name, message, { outputLength: 100 }) : tool(name, message, xof ? 100 : 0);
        for (const how of ['one-shot', 'copy', 'base64']) expected.set(`${name} ${label} ${how}`, digest);
        if (tree) {
          const custom = node.hash(name, message, { outputLength: 100, customization: 'ctx' });
          for (const how of ['custom', 'custom copy']) expected.set(`${name} ${label} ${how}`, custom);
        }
        if (!xof) expected.set(`${name} ${label} hmac`, tool(name, message, 0, ['--hmac', keyFile]));
      }
    }
    assert.strictEqual(result.results.length, 2 * expected.size);
    for (const r of result.results) {
      assert.strictEqual(r.kernel, r.simd ? 'wasm128' : 'portable');
      assert.strictEqual(r.hex, expected.get(`${r.name} ${r.label} ${r.how}`), `${r.kernel} ${r.name} ${r.label} ${r.how}`);
    }
    assert.deepStrictEqual(result.codes, {
      unknown: 'ERR_CRYPTO_INVALID_DIGEST', xofMac: 'ERR_CRYPTO_INVALID_DIGEST',
      data: 'ERR_INVALID_ARG_TYPE', key: 'ERR_INVALID_ARG_TYPE', encoding: 'ERR_UNKNOWN_ENCODING',
      length: 'ERR_CRYPTO_INVALID_DIGEST_LENGTH', range: 'ERR_OUT_OF_RANGE',
      customLength: 'ERR_OUT_OF_RANGE', customOnSponge: 'ERR_INVALID_ARG_VALUE',
      finished: 'ERR_CRYPTO_HASH_FINALIZED',
    });
  } finally {
    clearTimeout(timer);
    if (chromium) {
      const exited = chromium.exitCode === null && chromium.signalCode === null
        ? new Promise((resolve) => chromium.once('exit', resolve)) : null;
      try {
        process.kill(-chromium.pid, 'SIGKILL');
      } catch {
        // the whole group is gone already
      }
      if (exited) await exited;
    }
    if (server) server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
