// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The WebAssembly backend on both modules, against the crypthash tool (CRYPTHASH_TOOL), with the
// modules at CRYPTHASH_WASM_MODULE and CRYPTHASH_WASM_SIMD_MODULE (node/wasm/CMakeLists.txt sets
// all three).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const v8 = require('node:v8');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');

const wasm = require('../lib/wasm.js');

const TOOL = process.env.CRYPTHASH_TOOL;
const FILES = { plain: process.env.CRYPTHASH_WASM_MODULE, simd: process.env.CRYPTHASH_WASM_SIMD_MODULE };
for (const [name, value] of Object.entries({ CRYPTHASH_TOOL: TOOL, ...FILES })) {
  if (!value) throw new Error(`${name} is not set: run this through ctest`);
}
const BYTES = { plain: fs.readFileSync(FILES.plain), simd: fs.readFileSync(FILES.simd) };
const KINDS = [['plain', 'portable'], ['simd', 'wasm128']];
const XOF_BYTES = 200; // more than one output block of either extendable instance

function pattern(n, seed = 0) {
  const u8 = new Uint8Array(n);
  for (let i = 0; i < n; i++) u8[i] = (i * 131 + seed * 17 + (i >>> 8)) & 0xff;
  return u8;
}

// The tool's output for the message: hex of the digest, or of n bytes of extendable output.
function tool(inst, message, n, extra = []) {
  const args = ['-a', inst.name, ...extra];
  if (inst.extendable) args.push('-l', String(8 * n));
  const line = execFileSync(TOOL, args, { input: message }).toString().trim();
  return line.includes(' = ') ? line.split(' = ')[1] : line.split(' ')[0]; // --hmac: tagged lines
}

const hex = (u8) => Buffer.from(u8).toString('hex');
const lengthOf = (inst) => (inst.extendable ? XOF_BYTES : inst.digestSize);

// Feeds the message in chunks of uneven sizes.
const ODD_CHUNKS = [1, 3, 7, 13, 31, 64, 127, 1000];
function feed(update, message) {
  for (let off = 0, k = 0; off < message.length; k++) {
    const n = ODD_CHUNKS[k % ODD_CHUNKS.length];
    update(message.subarray(off, off + n));
    off += n;
  }
}

// The test vectors (product/test_vectors.json): a message is ceil(bits / 8) bytes, its hex
// repeated or byte i = i mod `mod`.
const VECTORS = JSON.parse(fs.readFileSync(process.env.CRYPTHASH_TEST_VECTORS, 'utf8'));
function bytesOf({ bits, hex: h, mod }) {
  const b = new Uint8Array(Math.ceil(bits / 8));
  const cycle = h === undefined ? null : Buffer.from(h, 'hex');
  for (let i = 0; i < b.length; i++) b[i] = cycle ? cycle[i % cycle.length] : i % mod;
  return b;
}

const backends = Object.fromEntries(KINDS.map(([kind]) => [kind, wasm.load({ bytes: BYTES[kind] })]));
const instances = backends.plain.instances;
// The sponge instances, which the tool hashes; the trees are checked through the package's
// interface on both modules (api.test.js, against libcrypthash's tree hasher from C).
const sponges = [...instances.entries()].filter(([, inst]) => !inst.tree);

test('both modules import nothing and export the C API', () => {
  for (const [kind] of KINDS) {
    const module = new WebAssembly.Module(BYTES[kind]);
    assert.deepStrictEqual(WebAssembly.Module.imports(module), [], kind);
    const exports = WebAssembly.Module.exports(module).map((e) => e.name);
    for (const name of ['memory', 'malloc', 'free', 'crypthash_hash', 'crypthash_hmac_init']) {
      assert.ok(exports.includes(name), `${kind} exports ${name}`);
    }
  }
});

test('the modules have their kernels, and simd picks the SIMD module', () => {
  assert.ok(wasm.hasSimd(), 'Node 20 runs SIMD128');
  assert.deepStrictEqual(backends.plain.kernels(), ['portable']);
  assert.deepStrictEqual(backends.simd.kernels(), ['wasm128', 'portable']);
  for (const [kind, kernel] of KINDS) assert.strictEqual(backends[kind].kernel(), kernel);
  assert.deepStrictEqual(backends.simd.instances, instances);
  assert.strictEqual(backends.plain.name, 'wasm');
  // The sponge instances, then the trees, which are extendable; the list is the library's.
  const firstTree = instances.findIndex((i) => i.tree);
  assert.ok(firstTree > 0 && instances.slice(firstTree).every((i) => i.tree && i.extendable));
  assert.ok(instances.slice(0, firstTree).some((i) => i.extendable) &&
            instances.slice(0, firstTree).some((i) => !i.extendable));
});

test('from the package layout: lib/wasm.js reads ../wasm/*.wasm', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crypthash-wasm-'));
  try {
    fs.mkdirSync(path.join(dir, 'lib'));
    fs.mkdirSync(path.join(dir, 'wasm'));
    fs.copyFileSync(require.resolve('../lib/wasm.js'), path.join(dir, 'lib', 'wasm.js'));
    fs.copyFileSync(FILES.plain, path.join(dir, 'wasm', 'crypthash.wasm'));
    fs.copyFileSync(FILES.simd, path.join(dir, 'wasm', 'crypthash-simd.wasm'));
    const packaged = require(path.join(dir, 'lib', 'wasm.js'));
    assert.strictEqual(packaged.load({ simd: true }).kernel(), 'wasm128');
    assert.strictEqual(packaged.load({ simd: false }).kernel(), 'portable');
    assert.strictEqual(packaged.load().kernel(), 'wasm128');
    const module = new WebAssembly.Module(BYTES.plain);
    assert.strictEqual(packaged.load({ module }).kernel(), 'portable');
    // An engine without SIMD128: the SIMD module is refused with a clear Error, the plain one taken.
    const validate = WebAssembly.validate;
    const V128_CONST = Buffer.from([0xfd, 0x0c]);
    WebAssembly.validate = (bytes) => !Buffer.from(bytes).includes(V128_CONST) && validate(bytes);
    try {
      assert.strictEqual(packaged.hasSimd(), false);
      assert.strictEqual(packaged.load().kernel(), 'portable');
      assert.throws(() => packaged.load({ simd: true }), /does not support WebAssembly SIMD128/);
    } finally {
      WebAssembly.validate = validate;
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('every instance, one-shot and streamed in odd chunks, equals the tool on both modules', () => {
  for (const [index, inst] of sponges) {
    const r = inst.blockSize;
    const messages = [0, 1, r - 1, r, r + 1, 10000].map((n) => pattern(n, n));
    for (const message of messages) {
      const n = lengthOf(inst);
      const want = tool(inst, message, n);
      for (const [kind] of KINDS) {
        const b = backends[kind];
        const what = `${kind} ${inst.name}, ${message.length} bytes`;
        assert.strictEqual(hex(b.hash(index, message, n)), want, `${what}, one-shot`);
        const state = b.init(index);
        feed((chunk) => b.update(state, chunk), message);
        assert.strictEqual(hex(b.final(state, n)), want, `${what}, streamed`);
      }
    }
  }
});

test('a copy mid-stream goes on independently of its original', () => {
  const head = pattern(333, 1);
  const tails = [pattern(500, 2), pattern(41, 3)];
  for (const [index, inst] of sponges) {
    const n = lengthOf(inst);
    const want = tails.map((tail) => tool(inst, Buffer.concat([head, tail]), n));
    for (const [kind] of KINDS) {
      const b = backends[kind];
      const original = b.init(index);
      b.update(original, head);
      const copy = b.copy(original);
      b.update(original, tails[0]);
      b.update(copy, tails[1]);
      assert.strictEqual(hex(b.final(original, n)), want[0], `${kind} ${inst.name} original`);
      assert.strictEqual(hex(b.final(copy, n)), want[1], `${kind} ${inst.name} copy`);
    }
  }
});

test('both modules give the known answers of whole-byte messages', () => {
  for (const v of VECTORS.digests) {
    if (v.message.bits % 8 !== 0) continue;  // the modules take whole bytes
    const index = instances.findIndex((i) => i.name === v.instance);
    const n = Math.ceil(v.output_bits / 8);
    for (const [kind] of KINDS) {
      const out = backends[kind].hash(index, bytesOf(v.message), n);
      if (v.output_bits % 8 !== 0) out[n - 1] &= 0xff00 >> (v.output_bits % 8);
      assert.strictEqual(hex(out), v.output, `${kind} ${v.instance}, ${v.message.bits} bits`);
    }
  }
});

test('both modules give the HMAC test vectors, one-shot and streamed in odd chunks', () => {
  for (const v of VECTORS.hmac) {
    const index = instances.findIndex((i) => i.name === v.instance);
    const key = bytesOf(v.key), message = bytesOf(v.message);
    for (const [kind] of KINDS) {
      const b = backends[kind];
      const m = b.hmacInit(index, key);
      feed((chunk) => b.hmacUpdate(m, chunk), message);
      assert.strictEqual(hex(b.hmacFinal(m, v.mac.length / 2)), v.mac,
                         `${kind} ${v.instance}, key of ${key.length} bytes, message of ${message.length}`);
    }
  }
});

test('HMAC: short and long keys, a copy mid-stream, against the tool', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crypthash-hmac-'));
  try {
    const keys = [pattern(0), pattern(20, 5), pattern(200, 6), pattern(70000, 7)];
    const message = pattern(1000, 8);
    for (const [index, inst] of instances.entries()) {
      if (inst.extendable) continue;
      for (const key of keys) {
        const keyFile = path.join(dir, 'key');
        fs.writeFileSync(keyFile, key);
        const want = tool(inst, message, inst.digestSize, ['--hmac', keyFile]);
        for (const [kind] of KINDS) {
          const b = backends[kind];
          const what = `${kind} ${inst.name}, ${key.length}-byte key`;
          const m = b.hmacInit(index, key);
          b.hmacUpdate(m, message.subarray(0, 300));
          const copy = b.hmacCopy(m);
          b.hmacUpdate(m, message.subarray(300));
          feed((chunk) => b.hmacUpdate(copy, chunk), message.subarray(300));
          assert.strictEqual(hex(b.hmacFinal(m, inst.digestSize)), want, what);
          assert.strictEqual(hex(b.hmacFinal(copy, inst.digestSize)), want, `${what}, copy`);
        }
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('inputs and outputs longer than the scratch buffer, without memory growing with them', () => {
  const instance = new WebAssembly.Instance(new WebAssembly.Module(BYTES.simd), {});
  const b = wasm.load({ instance });
  const big = pattern(3 * wasm.SCRATCH_SIZE + 5, 9);
  for (const index of [1, 5]) {
    const inst = instances[index];
    const n = inst.extendable ? wasm.SCRATCH_SIZE + 1000 : inst.digestSize;
    const want = tool(inst, big, n);
    assert.strictEqual(hex(b.hash(index, big, n)), want, `${inst.name} one-shot`);
    const state = b.init(index);
    b.update(state, big);
    assert.strictEqual(hex(b.final(state, n)), want, `${inst.name} one update`);
  }
  const before = instance.exports.memory.buffer.byteLength;
  const huge = new Uint8Array(32 << 20);
  const state = b.init(2);
  b.update(state, huge);
  b.update(state, huge);
  b.final(state, instances[2].digestSize);
  assert.strictEqual(instance.exports.memory.buffer.byteLength, before, '64 MiB hashed in the same memory');
});

test('refused calls throw ERR_CRYPTHASH_ errors and leave the state usable', () => {
  const b = backends.simd;
  const message = pattern(50);
  const want = tool(instances[0], message, 48);
  const state = b.init(0);
  b.update(state, message);
  assert.throws(() => b.final(state, 47), { code: 'ERR_CRYPTHASH_LENGTH', message: /length/ });
  assert.strictEqual(hex(b.final(state, 48)), want, 'the refused final left the hash');
  assert.throws(() => b.update(state, message), { code: 'ERR_CRYPTHASH_FINISHED' });
  assert.throws(() => b.final(state, 48), { code: 'ERR_CRYPTHASH_FINISHED' });
  assert.throws(() => b.hash(1, message, 32), { code: 'ERR_CRYPTHASH_LENGTH' });
  assert.throws(() => b.hash(instances.length, message, 32), { code: 'ERR_CRYPTHASH_INSTANCE' });
  assert.throws(() => b.init(-1), { code: 'ERR_CRYPTHASH_INSTANCE' });
  assert.throws(() => b.hmacInit(4, message), { code: 'ERR_CRYPTHASH_MODE' });
  assert.throws(() => b.update(b.hmacInit(0, message), message), TypeError, 'an HMAC state is no hash state');
  assert.strictEqual(b.hash(5, message, 0).length, 0);
});

test('tree states: their own calls, refused where they do not belong, and left usable', () => {
  const b = backends.simd;
  const tree128 = instances.findIndex((i) => i.name === 'tree128');
  const message = pattern(3 * 8192 + 5, 11);
  const custom = pattern(256, 12);
  const want = hex(b.hash(tree128, message, 100, custom));
  assert.notStrictEqual(want, hex(b.hash(tree128, message, 100)), 'the customization is hashed');
  assert.strictEqual(hex(backends.plain.hash(tree128, message, 100, custom)), want, 'both modules agree');
  assert.throws(() => b.treeInit(tree128, pattern(257)), { code: 'ERR_CRYPTHASH_LENGTH' });
  assert.throws(() => b.treeInit(4), { code: 'ERR_CRYPTHASH_MODE' });
  assert.throws(() => b.init(tree128), { code: 'ERR_CRYPTHASH_MODE' });
  const state = b.treeInit(tree128, custom);
  feed((chunk) => b.update(state, chunk), message.subarray(0, 9000));
  const copy = b.copy(state);
  assert.throws(() => b.hmacUpdate(state, message), TypeError, 'a tree state is no HMAC state');
  b.update(state, message.subarray(9000));
  b.update(copy, message.subarray(9000));
  assert.strictEqual(hex(b.final(state, 100)), want);
  assert.strictEqual(hex(b.final(copy, 100)), want, 'the copy');
  assert.throws(() => b.update(state, message), { code: 'ERR_CRYPTHASH_FINISHED' });
});

test('useKernel switches kernels within the module, and refuses others', () => {
  const b = wasm.load({ bytes: BYTES.simd });
  const inst = instances[3];
  const message = pattern(1000, 4);
  const want = tool(inst, message, inst.digestSize);
  const state = b.init(3);
  b.update(state, message.subarray(0, 400));
  assert.strictEqual(b.useKernel('portable'), 0);
  assert.strictEqual(b.kernel(), 'portable');
  b.update(state, message.subarray(400));
  assert.strictEqual(hex(b.final(state, inst.digestSize)), want, 'a hash begun on wasm128, ended on portable');
  assert.strictEqual(b.useKernel(null), 0);
  assert.strictEqual(b.kernel(), 'wasm128');
  const KERNEL = 8;
  assert.strictEqual(b.useKernel('avx2'), KERNEL);
  assert.strictEqual(b.useKernel('wasm128\u00e9'), KERNEL);
  assert.strictEqual(wasm.load({ bytes: BYTES.plain }).useKernel('wasm128'), KERNEL);
});

test('states dropped unfinished are freed', async () => {
  v8.setFlagsFromString('--expose-gc');
  const gc = vm.runInNewContext('gc');
  const instance = new WebAssembly.Instance(new WebAssembly.Module(BYTES.plain), {});
  const b = wasm.load({ instance });
  const round = () => {
    for (let i = 0; i < 20000; i++) b.hmacUpdate(b.hmacInit(0, pattern(8)), pattern(3));
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) {
      gc();
      await new Promise((resolve) => setImmediate(resolve));
    }
  };
  round();
  await settle();
  const after = instance.exports.memory.buffer.byteLength;
  // Each round leaves 20000 HMAC states (18 MB) behind: unfreed, memory would grow by that each time.
  for (let k = 0; k < 4; k++) {
    round();
    await settle();
  }
  assert.ok(instance.exports.memory.buffer.byteLength - after < 18e6,
    `memory grew from ${after} to ${instance.exports.memory.buffer.byteLength}`);
});

test('a live state keeps no more than a small piece of memory alive', async () => {
  v8.setFlagsFromString('--expose-gc');
  const gc = vm.runInNewContext('gc');
  const settle = async () => {
    for (let i = 0; i < 3; i++) {
      gc();
      await new Promise((resolve) => setImmediate(resolve));
    }
  };
  const b = backends.simd;
  const key = pattern(8);
  // One state in 100 kept: a pool of states holds more than 100, so every pool piece that is made
  // stays alive; its size is what each kept state costs.
  for (const [kind, make] of [['hash', () => b.init(0)], ['HMAC', () => b.hmacInit(0, key)]]) {
    await settle();
    const before = process.memoryUsage().arrayBuffers;
    const kept = [];
    for (let i = 0; i < 200000; i++) {
      const state = make();
      if (i % 100 === 0) kept.push(state);
    }
    await settle();
    const each = (process.memoryUsage().arrayBuffers - before) / kept.length;
    assert.ok(each < 16 * 1024, `${kind}: ${Math.round(each)} bytes held per live state`);
    kept.length = 0;
  }
});
