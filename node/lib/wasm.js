// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The WebAssembly backend: libcrypthash compiled to wasm32, as an object with the same calls as
// the native addon's backend. Two modules: crypthash-simd.wasm (the SIMD128 kernel, then the
// portable one), which only validates on engines with SIMD128, and crypthash.wasm (portable).
// Neither imports anything; each exports libcrypthash's C API, malloc, free and its memory.
//
// A hash in progress lives in JavaScript memory, as the bytes of its struct; each call copies it
// into the module's one slot for its kind (hash, MAC, tree hash), runs, copies it back and wipes
// the slot. So a short
// hash costs no allocation inside the module and no finalizer, and a state dropped unfinished is
// collected like any object. A hash's bytes come from a shared pool of small pieces (in Node
// Buffer's, as the addon's states do; elsewhere one of 8 KiB pieces), so that a live state keeps
// no more than one piece alive; a MAC's state, which stands for the key, has memory of its own.
// A finished state is wiped; a refused final leaves the state. Input is copied
// into one 64 KiB scratch buffer per instance, chunk by chunk, so memory does not grow with the
// message. Any call may grow memory and detach the views of the old buffer: heap() makes a new
// view then.
//
// No dependencies; in Node the modules are read from ../wasm/ beside this file, in a browser
// (through the browser module) the caller passes { bytes }, { module } or { instance }.

const SCRATCH_SIZE = 64 * 1024;

// The smallest module that uses a SIMD128 instruction: one function () -> v128 returning
// v128.const 0. An engine without SIMD128 refuses to validate it.
const SIMD_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // type section: () -> v128
  0x03, 0x02, 0x01, 0x00, // function section: one function of type 0
  0x0a, 0x16, 0x01, 0x14, 0x00, // code section: one body of 20 bytes, no locals
  0xfd, 0x0c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // v128.const 0
  0x0b, // end
]);

const FILES = { plain: 'crypthash.wasm', simd: 'crypthash-simd.wasm' };

// Whether this engine runs WebAssembly SIMD128.
function hasSimd() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_PROBE);
}

function simdMissing() {
  return new Error('this JavaScript engine does not support WebAssembly SIMD128, which ' +
    `${FILES.simd} needs; load({ simd: false }) uses ${FILES.plain}`);
}

// The module file of the package, read synchronously (Node only).
function readModuleFile(file) {
  if (typeof require !== 'function' || typeof __dirname !== 'string') {
    throw new Error(`no WebAssembly module given: pass { bytes }, { module } or { instance } (${file})`);
  }
  const fs = require('fs');
  const path = require('path');
  return fs.readFileSync(path.join(__dirname, '..', 'wasm', file));
}

// n bytes for a hash's state, from a pool shared by every backend: Buffer's in Node, where the
// addon's states and node:crypto's digests come from too; elsewhere one of the same size. A live
// state keeps its pool piece alive, so a piece is small.
const POOL_SIZE = 8 * 1024;
let pool = null;
let poolUsed = 0;
const pooledBytes = typeof Buffer === 'function' && typeof Buffer.allocUnsafe === 'function'
  ? (n) => Buffer.allocUnsafe(n)
  : (n) => {
    if (pool === null || poolUsed + n > POOL_SIZE) {
      pool = new Uint8Array(POOL_SIZE);
      poolUsed = 0;
    }
    poolUsed += n;
    return pool.subarray(poolUsed - n, poolUsed);
  };

// The instances of the package's own module files, made once each.
const fileInstances = {};

function instantiate(options, simd) {
  if (options.instance) return options.instance;
  if (options.module) return new WebAssembly.Instance(options.module, {});
  if (options.bytes) return new WebAssembly.Instance(new WebAssembly.Module(options.bytes), {});
  const kind = simd ? 'simd' : 'plain';
  if (!fileInstances[kind]) {
    fileInstances[kind] = new WebAssembly.Instance(new WebAssembly.Module(readModuleFile(FILES[kind])), {});
  }
  return fileInstances[kind];
}

// load({ simd, bytes, module, instance }) -> the backend object. simd: true the SIMD module (an
// Error where the engine lacks SIMD128), false the plain one, undefined SIMD where the engine has
// it. bytes, module or instance: that module instead of the package's file (simd then only says
// whether the engine must have SIMD128).
function load(options = {}) {
  if (options.simd === true && !hasSimd()) throw simdMissing();
  const simd = options.simd === undefined ? hasSimd() : Boolean(options.simd);
  let instance;
  try {
    instance = instantiate(options, simd);
  } catch (err) {
    if (err instanceof WebAssembly.CompileError && !hasSimd()) throw simdMissing();
    throw err;
  }
  return makeBackend(instance);
}

function makeBackend(instance) {
  const w = instance.exports;
  const memory = w.memory;
  let heapU8 = new Uint8Array(memory.buffer);
  // A view of the current memory: growth detaches the old buffer, and its views then have no
  // bytes (memory.buffer itself is a slower question to ask on every call).
  const heap = () => {
    if (heapU8.length === 0) heapU8 = new Uint8Array(memory.buffer);
    return heapU8;
  };
  const alloc = (bytes) => {
    const ptr = w.malloc(bytes) >>> 0;
    if (ptr === 0) throw new RangeError(`WebAssembly memory: ${bytes} bytes could not be allocated`);
    return ptr;
  };
  const scratch = alloc(SCRATCH_SIZE);
  // n bytes of output out of the module: a Buffer in Node (from its pool, as node:crypto's
  // digests are), a Uint8Array elsewhere.
  const output = typeof Buffer === 'function' && typeof Buffer.allocUnsafe === 'function'
    ? (n) => Buffer.allocUnsafe(n) : (n) => new Uint8Array(n);
  const copyOut = (ptr, n) => {
    const out = output(n);
    out.set(heap().subarray(ptr, ptr + n));
    return out;
  };

  const cString = (ptr) => {
    const h = heap();
    let end = ptr;
    while (h[end] !== 0) end++;
    let s = '';
    for (let i = ptr; i < end; i++) s += String.fromCharCode(h[i]);
    return s;
  };
  // The struct sizes and the error codes, as the module's library gives them. An Error's code is
  // ERR_ and the enumerator's name without its ERROR_, as the addon makes it.
  const SIZES = {
    hash: w.crypthash_hasher_size() >>> 0,
    hmac: w.crypthash_hmac_hasher_size() >>> 0,
    tree: w.crypthash_tree_hasher_size() >>> 0,
  };
  const TREE_CUSTOM_MAX = w.crypthash_tree_custom_max() >>> 0;
  const errorCodes = [];
  for (let rc = 0; w.crypthash_error_name(rc) >>> 0 !== 0; rc++) {
    const name = cString(w.crypthash_error_name(rc) >>> 0);
    errorCodes.push(`ERR_${name.replace(/^CRYPTHASH_ERROR_/, 'CRYPTHASH_')}`);
  }
  const codeOf = (name) => errorCodes.indexOf(`ERR_CRYPTHASH_${name}`);
  const ERROR_INSTANCE = codeOf('INSTANCE');
  const ERROR_FINISHED = codeOf('FINISHED');
  const ERROR_KERNEL = codeOf('KERNEL');
  const ERROR_LENGTH = codeOf('LENGTH');
  const fail = (rc) => {
    const err = new Error(cString(w.crypthash_strerror(rc) >>> 0));
    err.code = errorCodes[rc] || 'ERR_CRYPTHASH';
    return err;
  };
  const check = (rc) => {
    if (rc !== 0) throw fail(rc);
  };

  // The slots the states run in, one per kind.
  const SLOTS = { hash: alloc(SIZES.hash), hmac: alloc(SIZES.hmac), tree: alloc(SIZES.tree) };
  const hashSlot = SLOTS.hash;
  const hmacSlot = SLOTS.hmac;
  const stateBytes = (kind) => (kind === 'hmac' ? new Uint8Array(SIZES.hmac) : pooledBytes(SIZES[kind]));

  // A state: its struct's bytes, kind ('hash', 'hmac', 'tree') and instance; finished once its
  // output is taken.
  const adopt = (bytes, kind, index) => ({ bytes, kind, index, finished: false });
  const bytesIn = (u8) => {
    if (!(u8 instanceof Uint8Array)) throw new TypeError('the data must be a Uint8Array');
    return u8;
  };
  const live = (state, kinds) => {
    if (!state || !(state.bytes instanceof Uint8Array) || !kinds.includes(state.kind) ||
        state.bytes.length !== SIZES[state.kind]) {
      throw new TypeError('not a state of this backend');
    }
    if (state.finished) throw fail(ERROR_FINISHED);
    return state;
  };
  const HASHES = ['hash', 'tree'];
  const MACS = ['hmac'];
  // run(slot) on the state in its slot; the state takes the slot's bytes back unless it is
  // finished by the call, and the slot is wiped either way.
  const inSlot = (state, run, finishes = false) => {
    const slot = SLOTS[state.kind];
    const size = state.bytes.length;
    heap().set(state.bytes, slot);
    try {
      const result = run(slot);
      if (finishes) {
        state.bytes.fill(0);
        state.finished = true;
      }
      return result;
    } finally {
      if (!state.finished) state.bytes.set(heap().subarray(slot, slot + size));
      heap().fill(0, slot, slot + size);
    }
  };

  const instances = [];
  for (let i = 0; ; i++) {
    const name = w.crypthash_instance_name(i) >>> 0;
    if (name === 0) break;
    instances.push({
      name: cString(name),
      digestSize: w.crypthash_digest_size(i) >>> 0,
      blockSize: w.crypthash_block_size(i) >>> 0,
      extendable: w.crypthash_extendable(i) === 1,
      defaultLength: w.crypthash_default_output_size(i) >>> 0,
      tree: w.crypthash_tree_chunk_size(i) >>> 0 !== 0,
    });
  }
  const instanceAt = (index) => {
    const inst = Number.isInteger(index) ? instances[index] : undefined;
    if (!inst) throw fail(ERROR_INSTANCE);
    return inst;
  };
  const outputLength = (n) => {
    if (!Number.isSafeInteger(n) || n < 0) throw new RangeError(`invalid output length: ${n}`);
    return n;
  };

  // fn(scratch, bytes) for each chunk of u8 copied into scratch.
  const eachChunk = (u8, fn) => {
    for (let off = 0; off < u8.length; off += SCRATCH_SIZE) {
      const chunk = u8.subarray(off, Math.min(off + SCRATCH_SIZE, u8.length));
      heap().set(chunk, scratch);
      check(fn(scratch, chunk.length));
    }
  };

  // The next n bytes of output, in scratch-sized pieces; out(ptr, bytes) writes each.
  const collect = (n, out) => {
    const result = output(n);
    for (let off = 0; off < n; off += SCRATCH_SIZE) {
      const len = Math.min(SCRATCH_SIZE, n - off);
      check(out(scratch, len));
      result.set(heap().subarray(scratch, scratch + len), off);
    }
    return result;
  };

  // The new state in the kind's slot (after start(slot) returned 0) into JavaScript memory.
  const adoptSlot = (kind, index, rc) => {
    const slot = SLOTS[kind];
    const bytes = stateBytes(kind);
    bytes.set(heap().subarray(slot, slot + SIZES[kind]));
    heap().fill(0, slot, slot + SIZES[kind]);
    check(rc);
    return adopt(bytes, kind, index);
  };
  const init = (index) => {
    instanceAt(index);
    return adoptSlot('hash', index, w.crypthash_init(hashSlot, index));
  };
  // A tree instance's hash with a customization string (a Uint8Array, or undefined for none).
  const treeInit = (index, custom = new Uint8Array(0)) => {
    instanceAt(index);
    bytesIn(custom);
    if (custom.length > TREE_CUSTOM_MAX) throw fail(ERROR_LENGTH);
    heap().set(custom, scratch);
    const rc = w.crypthash_tree_init(SLOTS.tree, index, scratch, custom.length);
    heap().fill(0, scratch, scratch + custom.length);
    return adoptSlot('tree', index, rc);
  };
  const update = (state, u8) => {
    bytesIn(u8);
    const absorb = live(state, HASHES).kind === 'tree' ? w.crypthash_tree_update : w.crypthash_update;
    inSlot(state, (slot) => eachChunk(u8, (p, len) => absorb(slot, p, len)));
  };
  const final = (state, n) => {
    live(state, HASHES);
    outputLength(n);
    return inSlot(state, (slot) => {
      // A tree's output is squeezed too, and the state is finished here either way.
      if (state.kind === 'tree') return collect(n, (p, len) => w.crypthash_tree_squeeze(slot, p, len));
      if (instances[state.index].extendable) {
        return collect(n, (p, len) => w.crypthash_squeeze(slot, p, len));
      }
      // The digest is at most a block: the library refuses any other length before writing.
      check(w.crypthash_final(slot, scratch, n));
      return copyOut(scratch, n);
    }, true);
  };
  const copyState = (state, kinds) => {
    live(state, kinds);
    const bytes = stateBytes(state.kind);
    bytes.set(state.bytes);
    return adopt(bytes, state.kind, state.index);
  };

  // One shot; custom: a tree instance's customization string (none when undefined).
  const hash = (index, u8, n, custom) => {
    const inst = instanceAt(index);
    bytesIn(u8);
    outputLength(n);
    if (custom !== undefined) bytesIn(custom);
    if (inst.extendable && n === 0) return new Uint8Array(0);
    if (u8.length > SCRATCH_SIZE || n > SCRATCH_SIZE || (custom !== undefined && custom.length > 0)) {
      // Too long for the scratch buffer, or customized: the same hash, streamed.
      const state = inst.tree ? treeInit(index, custom) : init(index);
      update(state, u8);
      return final(state, n);
    }
    // The message, then the output over it: crypthash_hash reads all of it before writing.
    heap().set(u8, scratch);
    check(w.crypthash_hash(index, scratch, BigInt(u8.length) * 8n, scratch, BigInt(n) * 8n));
    return copyOut(scratch, n);
  };

  const hmacInit = (index, key) => {
    instanceAt(index);
    bytesIn(key);
    const keyPtr = key.length <= SCRATCH_SIZE ? scratch : alloc(key.length);
    heap().set(key, keyPtr);
    const rc = w.crypthash_hmac_init(hmacSlot, index, keyPtr, key.length);
    heap().fill(0, keyPtr, keyPtr + key.length);
    if (keyPtr !== scratch) w.free(keyPtr);
    return adoptSlot('hmac', index, rc);
  };
  const hmacUpdate = (state, u8) => {
    bytesIn(u8);
    inSlot(live(state, MACS), (slot) => eachChunk(u8, (p, len) => w.crypthash_hmac_update(slot, p, len)));
  };
  const hmacFinal = (state, n) => {
    live(state, MACS);
    outputLength(n);
    return inSlot(state, (slot) => {
      check(w.crypthash_hmac_final(slot, scratch, n));
      const out = copyOut(scratch, n);
      heap().fill(0, scratch, scratch + n);
      return out;
    }, true);
  };

  const kernels = () => {
    const list = w.crypthash_kernels() >>> 0;
    const names = [];
    const words = () => new Uint32Array(memory.buffer);
    for (let i = list >>> 2; words()[i] !== 0; i++) names.push(cString(words()[i]));
    return names;
  };
  const useKernel = (name) => {
    if (name === null || name === undefined) return w.crypthash_use_kernel(0);
    const text = String(name);
    // Kernel names are ASCII; anything else names no kernel.
    if (text.length >= SCRATCH_SIZE || !/^[\x01-\x7f]*$/.test(text)) return ERROR_KERNEL;
    const h = heap();
    for (let i = 0; i < text.length; i++) h[scratch + i] = text.charCodeAt(i);
    h[scratch + text.length] = 0;
    return w.crypthash_use_kernel(scratch);
  };

  return {
    name: 'wasm',
    kernel: () => cString(w.crypthash_kernel() >>> 0),
    kernels,
    useKernel,
    instances,
    errorCodes,
    treeCustomMax: TREE_CUSTOM_MAX,
    init,
    treeInit,
    update,
    final,
    copy: (state) => copyState(state, HASHES),
    hash,
    hmacInit,
    hmacUpdate,
    hmacFinal,
    hmacCopy: (state) => copyState(state, MACS),
  };
}

module.exports = { load, hasSimd, SCRATCH_SIZE };
