// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// What the native addon adds: hashFile and hashMany on libuv's thread pool (a 1 GiB file while
// the event loop keeps answering timers; inputs copied, so a caller that changes them meanwhile
// changes nothing), an addon that exports its Node-API registration alone, and declarations
// (index.d.ts) that name what the package exports and every instance.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const pkg = process.env.CRYPTHASH_NODE_PACKAGE;
const tool = process.env.CRYPTHASH_TOOL;
// The tool carries its own sanitizer runtime in sanitizer builds: it gets none preloaded.
const toolEnv = { ...process.env };
delete toolEnv.LD_PRELOAD;
const crypthash = require(pkg);
const addon = path.join(pkg, 'build', 'Release', 'crypthash.node');

test('the package takes the native addon; ES modules import it by name', () => {
  assert.equal(crypthash.backend, 'native');
  const entries = fs.existsSync(path.join(pkg, 'wasm')) ? ['index.js', 'wasm.js'] : ['index.js'];
  for (const entry of entries) {
    const url = require('node:url').pathToFileURL(path.join(pkg, entry)).href;
    const script = `import { createHash, hash, backend } from '${url}';
      console.log(backend, createHash('sponge512').update('abc').digest('hex') === hash('sponge512', 'abc'));`;
    const out = execFileSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' });
    assert.equal(out.trim(), `${entry === 'index.js' ? 'native' : 'wasm'} true`, entry);
  }
});

test('index.d.ts declares each export of the package and names every instance', () => {
  const types = fs.readFileSync(path.join(pkg, 'index.d.ts'), 'utf8');
  const declared = new Set([...types.matchAll(/^export (?:function|const|class) (\w+)/gm)].map((m) => m[1]));
  assert.deepEqual([...declared].sort(), Object.keys(crypthash).sort());
  const union = types.match(/^export type Algorithm = ([^;]+);/m);
  assert.ok(union, 'no Algorithm type');
  assert.deepEqual(union[1].split('|').map((s) => s.trim().replace(/'/g, '')), crypthash.getHashes());
});

test('hashFile of 1 GiB runs on the thread pool: timers keep firing', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crypthash-node-gib-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'gib');
  const block = Buffer.alloc(1 << 20);
  for (let i = 0; i < block.length; ++i) block[i] = (i * 131 + (i >> 11)) & 0xff;
  const fd = fs.openSync(file, 'w');
  for (let i = 0; i < 1024; ++i) {
    block[0] = i & 0xff;
    fs.writeSync(fd, block);
  }
  fs.closeSync(fd);

  let ticks = 0;
  let worst = 0;
  let last = process.hrtime.bigint();
  const timer = setInterval(() => {
    const now = process.hrtime.bigint();
    worst = Math.max(worst, Number(now - last) / 1e6);
    last = now;
    ++ticks;
  }, 10);
  const started = process.hrtime.bigint();
  const digest = await crypthash.hashFile('xof160', file, { encoding: 'hex', outputLength: 32 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  clearInterval(timer);
  t.diagnostic(`1 GiB in ${seconds.toFixed(2)} s on ${crypthash.kernel()}: ${ticks} timer ` +
               `ticks of 10 ms, longest gap ${worst.toFixed(1)} ms`);
  // The hash takes seconds; a loop blocked by it would see at most one tick, after it ends. A
  // tenth of the ideal count leaves room for a loaded machine.
  assert.ok(ticks >= Math.max(5, Math.floor(seconds * 10)), `only ${ticks} ticks in ${seconds} s`);
  const want = execFileSync(tool, ['-a', 'xof160', '-l', '256', file], { encoding: 'utf8', env: toolEnv });
  assert.equal(digest, want.split(/\s+/)[0]);
});

test('hashMany copies its inputs: changing them after the call changes no result', async () => {
  const messages = Array.from({ length: 9 }, (_, i) => Buffer.alloc(1000 + i * 77, i + 1));
  const want = messages.map((m) => crypthash.hash('sponge512', m));
  const pending = crypthash.hashMany('sponge512', messages, { encoding: 'hex' });
  for (const m of messages) m.fill(0);
  assert.deepEqual(await pending, want);

  // Many calls at once, more than the thread pool has threads.
  const all = await Promise.all(Array.from({ length: 32 }, (_, i) =>
    crypthash.hashMany('xof128', [Buffer.alloc(i, 7)], { outputLength: 16, encoding: 'hex' })));
  all.forEach(([digest], i) => {
    assert.equal(digest, crypthash.hash('xof128', Buffer.alloc(i, 7), { outputLength: 16 }));
  });
});

test('the addon exports its registration alone', () => {
  const symbols = execFileSync('nm', ['-D', '--defined-only', addon], { encoding: 'utf8' })
    .trim().split('\n').map((line) => line.split(/\s+/).pop());
  assert.deepEqual(symbols.sort(), ['napi_register_module_v1', 'node_api_module_get_api_version_v1']);
});
