// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The package's interface on one backend (CRYPTHASH_NODE_BACKEND: native, wasm-simd or
// wasm-plain): every instance against the known answers and against the tool on random
// messages, fed whole, in random chunks, through pipeline() and copied midway; long extendable
// output; hashMany and hashFile against single calls; HMAC; every kernel; the errors. The tree
// instances are checked against libcrypthash's tree hasher called from C (CRYPTHASH_TREE_DIGEST),
// with and without a customization string, and a large file on several workers.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Readable, Writable } = require('node:stream');
const { pipeline } = require('node:stream/promises');

const pkg = process.env.CRYPTHASH_NODE_PACKAGE;
const tool = process.env.CRYPTHASH_TOOL;
const treeDigest = process.env.CRYPTHASH_TREE_DIGEST;
// The tool carries its own sanitizer runtime in sanitizer builds: it gets none preloaded.
const toolEnv = { ...process.env };
delete toolEnv.LD_PRELOAD;
const which = process.env.CRYPTHASH_NODE_BACKEND || 'native';
const { makeApi } = require(path.join(pkg, 'lib', 'api.js'));

function loadBackend() {
  if (which === 'native') return require(path.join(pkg, 'lib', 'native.js')).load();
  const wasm = require(path.join(pkg, 'lib', 'wasm.js'));
  return wasm.load({ simd: which === 'wasm-simd' });
}
const backend = loadBackend();
assert.ok(backend, `no ${which} backend in ${pkg}`);
const crypthash = makeApi(backend);

const instances = backend.instances;
const extendable = (name) => instances.find((i) => i.name === name).extendable;

// A small deterministic generator, so that a failure repeats.
function generator(seed) {
  let x = BigInt(seed) | 1n;
  return (n) => {
    x ^= (x << 13n) & 0xffffffffffffffffn;
    x ^= x >> 7n;
    x ^= (x << 17n) & 0xffffffffffffffffn;
    return Number(x % BigInt(n));
  };
}
function randomBytes(random, n) {
  const b = Buffer.alloc(n);
  for (let i = 0; i < n; ++i) b[i] = random(256);
  return b;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), `crypthash-node-${which}-`));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));

// The tool's hex output for each file: one run per instance (and output length, and key); for a
// tree instance, the C reference's (with a customization string).
function toolDigests(name, files, { bits, keyFile, custom } = {}) {
  if (instances.find((i) => i.name === name).tree) {
    const out = execFileSync(treeDigest, [name, String((bits === undefined ? 512 : bits) / 8),
                                          Buffer.from(custom || '').toString('hex'), ...files],
                             { encoding: 'utf8', maxBuffer: 1 << 28, env: toolEnv });
    return out.trim().split('\n');
  }
  const args = ['-a', name];
  if (bits !== undefined) args.push('-l', String(bits));
  if (keyFile !== undefined) args.push('--hmac', keyFile);
  const out = execFileSync(tool, [...args, ...files], { encoding: 'utf8', maxBuffer: 1 << 28,
                                                    env: toolEnv });
  // Plain lines are "HEX  FILE"; MACs come tagged, "HMAC-NAME (FILE) = HEX".
  return out.trim().split('\n').map((line) => (line.includes(') = ') ? line.split(' = ').pop()
                                                                     : line.split(/\s+/)[0]));
}

// Lengths around the rates (120 to 160 bytes), a few blocks, and more than a 64 KiB scratch.
const lengths = [0, 1, 7, 119, 120, 121, 127, 128, 129, 151, 152, 153, 159, 160, 161, 1000, 4096,
                 70001];
const random = generator(20261219);
const messages = lengths.map((n) => randomBytes(random, n));
const files = messages.map((m, i) => {
  const file = path.join(work, `m${i}`);
  fs.writeFileSync(file, m);
  return file;
});
const outputBytes = (name) => (extendable(name) ? 100 : instances.find((i) => i.name === name).digestSize);
const expected = new Map(instances.map(({ name }) => [
  name, toolDigests(name, files, extendable(name) ? { bits: 800 } : {})]));
const options = (name) => (extendable(name) ? { outputLength: 100 } : undefined);

// The test vectors (product/test_vectors.json): a message is ceil(bits / 8) bytes, its hex
// repeated or byte i = i mod `mod`.
const vectors = JSON.parse(fs.readFileSync(process.env.CRYPTHASH_TEST_VECTORS, 'utf8'));
function bytesOf({ bits, hex, mod }) {
  const b = Buffer.alloc(Math.ceil(bits / 8));
  const cycle = hex === undefined ? null : Buffer.from(hex, 'hex');
  for (let i = 0; i < b.length; ++i) b[i] = cycle ? cycle[i % cycle.length] : i % mod;
  return b;
}

test('the known answers', () => {
  let checked = 0;
  for (const v of vectors.digests) {
    if (v.message.bits % 8 !== 0) continue;  // the interface takes whole bytes
    const bytes = Math.ceil(v.output_bits / 8);
    const out = crypthash.hash(v.instance, bytesOf(v.message), { outputEncoding: 'buffer',
      outputLength: extendable(v.instance) ? bytes : undefined });
    if (v.output_bits % 8 !== 0) out[bytes - 1] &= 0xff00 >> (v.output_bits % 8);
    assert.equal(out.toString('hex'), v.output, `${v.instance}, ${v.message.bits} bits, ${v.output_bits} out`);
    ++checked;
  }
  assert.ok(checked >= 100, `only ${checked} known answers in whole bytes`);
});

test('every instance equals the tool: whole, in chunks, through pipeline, copied midway', async () => {
  for (const { name } of instances) {
    for (let m = 0; m < messages.length; ++m) {
      const message = messages[m];
      const want = expected.get(name)[m];
      const what = `${name}, ${message.length} bytes`;
      assert.equal(crypthash.hash(name, message, { outputEncoding: 'hex', ...options(name) }),
                   want, `${what}: hash()`);

      // Random chunks as Buffers, Uint8Arrays, DataViews, Uint32Arrays and latin1 strings, with a
      // copy taken at a random point that then gets the same rest.
      const h = crypthash.createHash(name, options(name));
      const cut = random(message.length + 1);
      let copy = null;
      for (let at = 0; at <= message.length;) {
        if (copy === null && at >= cut) copy = h.copy();
        if (at === message.length) break;
        const n = Math.min(message.length - at, 1 + random(300));
        const piece = message.subarray(at, at + n);
        const kind = random(5);
        if (kind === 0) h.update(piece);
        else if (kind === 1) h.update(new Uint8Array(piece));
        else if (kind === 2) h.update(new DataView(piece.buffer, piece.byteOffset, n));
        else if (kind === 3 && n % 4 === 0) h.update(new Uint32Array(new Uint8Array(piece).buffer));
        else h.update(piece.toString('latin1'), 'latin1');
        if (copy !== null) copy.update(piece);
        at += n;
      }
      assert.equal(h.digest('hex'), want, `${what}: chunks`);
      assert.equal(copy.digest('hex'), want, `${what}: copy at ${cut}`);

      if (m % 4 === 0) {
        const chunks = [];
        for (let at = 0; at < message.length; at += 64 + random(1000)) {
          chunks.push(message.subarray(at, at + 64 + random(1000)));
        }
        const piped = [];
        await pipeline(Readable.from(chunks.length ? chunks : []),
                       crypthash.createHash(name, options(name)),
                       new Writable({ write(c, e, cb) { piped.push(c); cb(); } }));
        const whole = Buffer.concat(chunks);
        assert.equal(Buffer.concat(piped).toString('hex'),
                     crypthash.hash(name, whole, { outputEncoding: 'hex', ...options(name) }),
                     `${what}: pipeline`);
      }
    }
  }
});

test('encodings of input and output', () => {
  const h = crypthash.createHash('sponge512').update('616263', 'hex');
  const hex = crypthash.hash('sponge512', 'abc');
  assert.equal(h.digest('base64'), Buffer.from(hex, 'hex').toString('base64'));
  assert.equal(crypthash.hash('sponge512', Buffer.from('abc'), 'base64url'),
               Buffer.from(hex, 'hex').toString('base64url'));
  assert.ok(crypthash.hash('sponge512', 'abc', 'buffer').equals(Buffer.from(hex, 'hex')));
  assert.equal(crypthash.createHash('sponge512').update('ab').update('c', 'utf8').digest('hex'), hex);
  // Strings are UTF-8 unless an encoding is given.
  assert.equal(crypthash.hash('xof128', 'é'), crypthash.hash('xof128', Buffer.from([0xc3, 0xa9])));
});

test('long extendable output equals the tool; shorter outputs are its prefixes', () => {
  const bytes = 3_000_000;
  for (const name of ['xof128', 'xof160']) {
    const want = toolDigests(name, [files[15]], { bits: bytes * 8 })[0];
    const out = crypthash.createHash(name, { outputLength: bytes }).update(messages[15]).digest();
    assert.equal(out.length, bytes);
    assert.equal(out.toString('hex'), want, name);
    for (const n of [0, 1, 63, 64, 65, 1000]) {
      const short = crypthash.hash(name, messages[15], { outputEncoding: 'buffer', outputLength: n });
      assert.ok(short.equals(out.subarray(0, n)), `${name}, ${n} bytes`);
    }
    // Without outputLength: 64 bytes.
    assert.equal(crypthash.createHash(name).digest().length, 64);
  }
});

test('hashMany equals one hash() each; hashFile equals the tool', async () => {
  for (const { name } of instances) {
    const outs = await crypthash.hashMany(name, messages, { encoding: 'hex', ...options(name) });
    assert.deepEqual(outs, expected.get(name), `${name}: hashMany`);
    assert.deepEqual(await crypthash.hashMany(name, []), []);
  }
  // Sizes a multiple of the read size, and sizes that are not a multiple of any.
  const block = randomBytes(random, 1 << 16);
  const whole = Buffer.concat(Array.from({ length: 48 }, () => block));  // 3 MiB
  const bigs = [3 << 20, (1 << 20) + 5, (3 << 20) - 1].map((n) => {
    const file = path.join(work, `big${n}`);
    fs.writeFileSync(file, whole.subarray(0, n));
    return file;
  });
  for (const name of ['sponge384', 'xof160']) {
    const bits = extendable(name) ? 800 : undefined;
    const want = toolDigests(name, bigs, { bits });
    for (const [i, file] of bigs.entries()) {
      const got = await crypthash.hashFile(name, file, { encoding: 'hex', ...options(name) });
      assert.equal(got, want[i], `${name}: hashFile of ${fs.statSync(file).size} bytes`);
    }
  }
  assert.equal(await crypthash.hashFile('sponge384', files[0], { encoding: 'hex' }),
               expected.get('sponge384')[0], 'an empty file');
});

test('hashFile reads a pipe to its end through short reads', async () => {
  const fifo = path.join(work, 'fifo');
  execFileSync('mkfifo', [fifo]);
  // A writer in another process: pieces of odd sizes with pauses between them, so that reads
  // return less than asked long before the end.
  const writer = `const fs = require('node:fs');
    const fd = fs.openSync(process.argv[1], 'w');
    const sizes = [1, 4095, 70001, 3, 1 << 20, 131];
    let k = 0;
    const next = () => {
      if (k === sizes.length) { fs.closeSync(fd); return; }
      const piece = Buffer.alloc(sizes[k], k + 1);
      ++k;
      fs.writeSync(fd, piece);
      setTimeout(next, 20);
    };
    next();`;
  const sent = Buffer.concat([1, 4095, 70001, 3, 1 << 20, 131].map((n, k) => Buffer.alloc(n, k + 1)));
  const sentFile = path.join(work, 'sent');
  fs.writeFileSync(sentFile, sent);
  for (const name of ['sponge512', 'xof128']) {
    const child = require('node:child_process').spawn(process.execPath, ['-e', writer, fifo],
                                                      { stdio: 'inherit', env: toolEnv });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const got = await crypthash.hashFile(name, fifo, { encoding: 'hex', ...options(name) });
    assert.equal(await exited, 0);
    assert.equal(got, toolDigests(name, [sentFile], extendable(name) ? { bits: 800 } : {})[0], name);
  }
});

test('hashFile takes a Buffer path as bytes, as node:fs does', async () => {
  // Not UTF-8: decoded as UTF-8, the name would become another one.
  const name = Buffer.concat([Buffer.from(path.join(work, 'n')), Buffer.from([0xff, 0xfe, 0x80])]);
  fs.writeFileSync(name, messages[9]);
  assert.equal(await crypthash.hashFile('sponge384', name, { encoding: 'hex' }),
               expected.get('sponge384')[9]);
  await assert.rejects(crypthash.hashFile('sponge384', Buffer.from('a\0b')),
                       { code: 'ERR_INVALID_ARG_VALUE' });
});

test('HMAC gives the test vectors, with keys shorter and longer than a block', () => {
  for (const v of vectors.hmac) {
    const key = bytesOf(v.key), message = bytesOf(v.message);
    const what = `${v.instance}, key of ${key.length} bytes, message of ${message.length}`;
    const mac = crypthash.createHmac(v.instance, key);
    mac.update(message.subarray(0, 17)).update(message.subarray(17));
    assert.equal(mac.digest('hex'), v.mac, what);
    assert.equal(mac.digest('hex'), '', 'a second digest() is empty, as node:crypto has it');
  }
  const secret = require('node:crypto').createSecretKey(Buffer.from('k'));
  assert.equal(crypthash.createHmac('sponge512', secret).update('m').digest('hex'),
               crypthash.createHmac('sponge512', 'k').update('m').digest('hex'), 'a KeyObject');
  // Something that looks like a KeyObject but exports no bytes is refused, never a MAC under
  // another key.
  for (const exported of ['k', undefined, 7, [1, 2]]) {
    const fake = { type: 'secret', export: () => exported };
    assert.throws(() => crypthash.createHmac('sponge512', fake), { code: 'ERR_INVALID_ARG_TYPE' },
                  String(exported));
  }
});

test('every kernel this machine runs gives the same digests', () => {
  const before = crypthash.kernel();
  assert.ok(crypthash.kernels().includes(before));
  try {
    for (const kernel of crypthash.kernels()) {
      try {
        crypthash.useKernel(kernel);
      } catch (error) {
        assert.equal(error.code, 'ERR_CRYPTHASH_UNSUPPORTED', kernel);
        continue;
      }
      assert.equal(crypthash.kernel(), kernel);
      for (const { name } of instances) {
        for (const m of [0, 9, 17]) {
          assert.equal(crypthash.hash(name, messages[m], { outputEncoding: 'hex', ...options(name) }),
                       expected.get(name)[m], `${name} on ${kernel}, ${messages[m].length} bytes`);
        }
      }
    }
  } finally {
    crypthash.useKernel(null);
  }
  assert.equal(crypthash.kernel(), before);
  assert.throws(() => crypthash.useKernel('no-such-kernel'), { code: 'ERR_CRYPTHASH_KERNEL' });
});

// The tree instances, around their chunk of 8192 bytes: one-shot, in pieces up to three chunks
// long (whole chunks in one update go four at a time), copied midway, hashMany; with no
// customization string, a short one and the longest.
test('tree instances equal the C reference around the chunk size, customized or not', async () => {
  const B = 8192;
  const sizes = [0, 1, B - 2, B - 1, B, B + 1, 2 * B, 4 * B - 1, 4 * B, 4 * B + 1, 5 * B + 17];
  const data = randomBytes(random, 5 * B + 17);
  const treeFiles = sizes.map((n) => {
    const file = path.join(work, `tree${n}`);
    fs.writeFileSync(file, data.subarray(0, n));
    return file;
  });
  for (const name of ['tree128', 'tree160']) {
    for (const custom of [undefined, 'ctx', Buffer.alloc(256, 0xa5)]) {
      const want = toolDigests(name, treeFiles, { bits: 8 * 40, custom });
      const opts = { outputLength: 40, customization: custom };
      for (const [i, n] of sizes.entries()) {
        const message = data.subarray(0, n);
        const what = `${name}, ${n} bytes, ${custom === undefined ? 'no' : custom.length}-byte customization`;
        assert.equal(crypthash.hash(name, message, { outputEncoding: 'hex', ...opts }), want[i],
                     `${what}: hash()`);
        const h = crypthash.createHash(name, opts);
        const cut = random(n + 1);
        let copy = null;
        for (let at = 0; ;) {
          // options without a customization: the copy keeps its original's
          if (copy === null && at >= cut) copy = h.copy({ outputLength: 40 });
          if (at === n) break;
          const piece = message.subarray(at, at + 1 + random(3 * B));
          h.update(piece);
          if (copy !== null) copy.update(piece);
          at += piece.length;
        }
        assert.equal(h.digest('hex'), want[i], `${what}: in pieces`);
        assert.equal(copy.digest('hex'), want[i], `${what}: copied at ${cut}`);
      }
      assert.deepEqual(await crypthash.hashMany(name, sizes.map((n) => data.subarray(0, n)),
                                                { encoding: 'hex', ...opts }), want, `${name}: hashMany`);
    }
  }
  // A customization string of any kind gives its bytes; an empty one is none.
  const [want] = toolDigests('tree128', [treeFiles[5]], { custom: 'ctxs' });
  const bytes = Buffer.from('ctxs');
  const kinds = ['ctxs', bytes, new Uint8Array(bytes), new Uint16Array(new Uint8Array(bytes).buffer),
                 new DataView(new Uint8Array(bytes).buffer), new Uint8Array(bytes).buffer];
  for (const customization of kinds) {
    assert.equal(crypthash.hash('tree128', data.subarray(0, sizes[5]), { customization }), want,
                 customization.constructor.name);
  }
  assert.equal(crypthash.hash('tree160', 'abc', { customization: '' }), crypthash.hash('tree160', 'abc'));
  assert.notEqual(crypthash.hash('tree160', 'abc', { customization: 'x' }), crypthash.hash('tree160', 'abc'));
});

// Around the 1 MiB slice that one work item reads: one slice exactly after the first chunk (one
// work item), a chunk more (two slices), whole slices, a short last slice and a tail inside a
// chunk. The WebAssembly backend reads on one thread whatever `workers` says.
test('hashFile of a tree instance on several workers equals the C reference', async () => {
  const B = 8192;
  const sizes = [(1 << 20) + B, (1 << 20) + 2 * B, (3 << 20) + B, (4 << 20) - 1, (5 << 20) + 17];
  const block = randomBytes(random, 1 << 16);
  const whole = Buffer.concat(Array.from({ length: 80 }, () => block));
  const bigs = sizes.map((n) => {
    const file = path.join(work, `treebig${n}`);
    fs.writeFileSync(file, whole.subarray(0, n));
    return file;
  });
  const workers = which === 'native' ? [1, 2, 3, 7, undefined] : [undefined];
  for (const [name, custom] of [['tree128', undefined], ['tree160', 'files']]) {
    const want = toolDigests(name, bigs, { custom });
    for (const [i, file] of bigs.entries()) {
      for (const w of workers) {
        assert.equal(await crypthash.hashFile(name, file, { encoding: 'hex', customization: custom, workers: w }),
                     want[i], `${name}: hashFile of ${sizes[i]} bytes on ${w} workers`);
      }
    }
  }
  // Many at once, more work items than the pool has threads.
  const all = await Promise.all(bigs.map((file) => crypthash.hashFile('tree128', file, { workers: 3 })));
  assert.deepEqual(all.map((b) => b.toString('hex')), toolDigests('tree128', bigs));
});

test('errors carry node:crypto codes', async () => {
  const finished = crypthash.createHash('sponge384');
  finished.digest();
  const cases = [
    [() => crypthash.createHash('sha512'), 'ERR_CRYPTO_INVALID_DIGEST'],
    [() => crypthash.createHash(42), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.hash('SPONGE384x', 'a'), 'ERR_CRYPTO_INVALID_DIGEST'],
    [() => finished.update('a'), 'ERR_CRYPTO_HASH_FINALIZED'],
    [() => finished.digest(), 'ERR_CRYPTO_HASH_FINALIZED'],
    [() => finished.copy(), 'ERR_CRYPTO_HASH_FINALIZED'],
    [() => crypthash.createHash('sponge384').update(42), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.createHash('sponge384').update({}), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.createHash('sponge384').update('a', 'no-such-encoding'), 'ERR_UNKNOWN_ENCODING'],
    [() => crypthash.createHash('sponge384').digest('no-such-encoding'), 'ERR_UNKNOWN_ENCODING'],
    [() => crypthash.createHash('sponge384', { outputLength: 32 }), 'ERR_CRYPTO_INVALID_DIGEST_LENGTH'],
    [() => crypthash.createHash('xof128', { outputLength: -1 }), 'ERR_OUT_OF_RANGE'],
    [() => crypthash.createHash('xof128', { outputLength: 1.5 }), 'ERR_OUT_OF_RANGE'],
    [() => crypthash.createHash('xof128', { outputLength: '8' }), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.createHash('xof128', 8), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.createHmac('xof128', 'k'), 'ERR_CRYPTO_INVALID_DIGEST'],
    [() => crypthash.createHmac('sponge384', 42), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.useKernel(3), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.createHash('tree128', { customization: 42 }), 'ERR_INVALID_ARG_TYPE'],
    [() => crypthash.createHash('tree128', { customization: Buffer.alloc(257) }), 'ERR_OUT_OF_RANGE'],
    // the limit counts bytes: 129 characters of 2 bytes each
    [() => crypthash.hash('tree160', 'a', { customization: '\u00e9'.repeat(129) }), 'ERR_OUT_OF_RANGE'],
    [() => crypthash.createHash('xof128', { customization: 'a' }), 'ERR_INVALID_ARG_VALUE'],
    [() => crypthash.hash('sponge512', 'a', { customization: '' }), 'ERR_INVALID_ARG_VALUE'],
    [() => crypthash.createHash('tree128', { customization: 'a' }).copy({ customization: 'b' }),
     'ERR_INVALID_ARG_VALUE'],
    [() => crypthash.createHmac('tree128', 'k'), 'ERR_CRYPTO_INVALID_DIGEST'],
  ];
  for (const [call, code] of cases) assert.throws(call, { code }, call.toString());
  // A copy may repeat its original's customization string.
  const custom = crypthash.createHash('tree128', { customization: 'a' }).update('m');
  assert.equal(custom.copy({ customization: Buffer.from('a') }).digest('hex'),
               crypthash.hash('tree128', 'm', { customization: 'a' }));
  // The same output length as the digest is accepted.
  assert.equal(crypthash.createHash('sponge384', { outputLength: 48 }).digest().length, 48);

  await assert.rejects(crypthash.hashFile('sponge384', path.join(work, 'absent')), { code: 'ENOENT' });
  await assert.rejects(crypthash.hashFile('sponge384', work), { code: 'EISDIR' });
  await assert.rejects(crypthash.hashFile('nope', files[0]), { code: 'ERR_CRYPTO_INVALID_DIGEST' });
  await assert.rejects(crypthash.hashFile('sponge384', 42), { code: 'ERR_INVALID_ARG_TYPE' });
  for (const [workers, code] of [[0, 'ERR_OUT_OF_RANGE'], [1.5, 'ERR_OUT_OF_RANGE'],
                                 [1025, 'ERR_OUT_OF_RANGE'], ['2', 'ERR_INVALID_ARG_TYPE']]) {
    await assert.rejects(crypthash.hashFile('tree128', files[0], { workers }), { code }, String(workers));
  }
  await assert.rejects(crypthash.hashFile('tree128', path.join(work, 'absent'), { workers: 4 }),
                       { code: 'ENOENT' });
  await assert.rejects(crypthash.hashFile('tree128', work, { workers: 4 }), { code: 'EISDIR' });
  await assert.rejects(crypthash.hashMany('tree128', [Buffer.from('a')], { customization: Buffer.alloc(300) }),
                       { code: 'ERR_OUT_OF_RANGE' });
  await assert.rejects(crypthash.hashMany('sponge384', 'abc'), { code: 'ERR_INVALID_ARG_TYPE' });
  await assert.rejects(crypthash.hashMany('sponge384', [Buffer.from('a'), 7]),
                       { code: 'ERR_INVALID_ARG_TYPE', message: /"messages\[1\]"/ });
  // A hole in the array is refused by its index, not skipped.
  await assert.rejects(crypthash.hashMany('sponge384', [Buffer.from('a'), , Buffer.from('b')]),
                       { code: 'ERR_INVALID_ARG_TYPE', message: /"messages\[1\]"/ });
  await assert.rejects(crypthash.hashMany('sponge384', new Array(2)),
                       { code: 'ERR_INVALID_ARG_TYPE', message: /"messages\[0\]"/ });
  // Any errno comes with its own code: a socket cannot be opened as a file.
  const socket = path.join(work, 'socket');
  const server = require('node:net').createServer();
  await new Promise((resolve) => server.listen(socket, resolve));
  try {
    await assert.rejects(crypthash.hashFile('sponge384', socket),
                         { code: 'ENXIO', syscall: 'open', path: socket,
                           message: /^ENXIO: .*, open '.*socket'$/ });
  } finally {
    server.close();
  }

  // A stream that is fed after its end reports the error rather than hashing on.
  const h = crypthash.createHash('sponge384');
  h.end('abc');
  const [digest] = await h.toArray();
  assert.equal(digest.toString('hex'), crypthash.hash('sponge384', 'abc'));
  assert.throws(() => h.update('more'), { code: 'ERR_CRYPTO_HASH_FINALIZED' });
});

test('getHashes, the backend, and names in any case', async () => {
  assert.deepEqual(crypthash.getHashes(), instances.map((i) => i.name));
  for (const name of crypthash.getHashes()) assert.equal(name, name.toLowerCase());
  // Names are taken in any case, as node:crypto takes SHA512.
  assert.equal(crypthash.hash('SPONGE512', 'abc'), crypthash.hash('sponge512', 'abc'));
  assert.equal(crypthash.createHash('XoF128', { outputLength: 8 }).digest('hex'),
               crypthash.hash('xof128', '', { outputLength: 8 }));
  assert.equal(crypthash.createHmac('Sponge384', 'k').digest('hex'),
               crypthash.createHmac('sponge384', 'k').digest('hex'));
  assert.deepEqual(await crypthash.hashMany('FSPONGE768', [Buffer.from('abc')], { encoding: 'hex' }),
                   [crypthash.hash('fsponge768', 'abc')]);
  assert.equal(crypthash.backend, which === 'native' ? 'native' : 'wasm');
  assert.ok(crypthash.createHash('sponge384') instanceof require('node:stream').Transform);
});
