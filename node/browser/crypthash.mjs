// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The crypthash hashes in a browser (or any engine with ES modules and WebAssembly), on the wasm
// backend of the Node package, with the Node module's interface:
//
//   import { init, createHash, createHmac, hash } from 'crypthash/browser';   // browser/crypthash.mjs
//   await init();                                  // crypthash-simd.wasm where SIMD128 runs
//   createHash('xof160', { outputLength: 32 }).update('abc').digest('hex');
//   createHmac('sponge512', key).update(message).digest();      // a Uint8Array
//   hash('sponge512', new Uint8Array([1, 2, 3]));               // hex, as node:crypto's hash()
//   createHash('tree128', { customization: 'my use' }).update(data).digest();
//
// init({ url | bytes | module, simd }) takes the module from a URL (by default the package's
// ../wasm/ module that the engine runs), its bytes or a compiled WebAssembly.Module; simd as
// load() takes it. Browsers load ES modules over http(s) only, never from file://: serve the
// package's folders. Errors carry node:crypto's codes (ERR_CRYPTO_INVALID_DIGEST, ...).
import { load, hasSimd } from './wasm_backend.mjs';
import {
  codedError, invalidType, finalized, unknownEncoding, instanceLookup, outputLengthOf,
  checkMacInstance, customizationOf, sameCustomization,
} from './checks.mjs';

let backend = null;
let lookup = null;

export async function init(options = {}) {
  const simd = options.simd === undefined ? hasSimd() : Boolean(options.simd);
  if (simd && !hasSimd()) load({ simd: true }); // throws the backend's Error for a missing SIMD128
  let module = options.module;
  if (!module) {
    let bytes = options.bytes;
    if (!bytes) {
      const url = options.url || new URL(simd ? '../wasm/crypthash-simd.wasm' : '../wasm/crypthash.wasm', import.meta.url);
      const response = await fetch(url);
      if (!response.ok) throw new Error(`crypthash: ${url}: HTTP ${response.status}`);
      bytes = await response.arrayBuffer();
    }
    module = await WebAssembly.compile(bytes);
  }
  // Instantiated asynchronously: engines limit synchronous compilation on a page's main thread.
  const instance = await WebAssembly.instantiate(module, {});
  backend = load({ instance, simd });
  lookup = instanceLookup(backend.instances);
  return backend.kernel();
}

function ready() {
  if (!backend) throw new Error('crypthash: call and await init() first');
  return backend;
}

// The instance of that name (in any case), once init() has loaded the module.
function instanceOf(name) {
  ready();
  return lookup(name);
}

// Output lengths up to what an engine's typed arrays may hold at most; the engine refuses
// beyond its own limit.
const lengthOf = (inst, options) => outputLengthOf(inst, options, Number.MAX_SAFE_INTEGER);

const encoder = new TextEncoder();
// A string (UTF-8), an ArrayBuffer or any view of one, as bytes.
function bytesOf(data, inputEncoding, name) {
  if (typeof data === 'string') {
    if (inputEncoding !== undefined && inputEncoding !== 'buffer' && inputEncoding !== 'utf8' &&
        inputEncoding !== 'utf-8') {
      throw unknownEncoding(inputEncoding);
    }
    return encoder.encode(data);
  }
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  throw invalidType(name, 'of type string or an instance of ArrayBuffer, TypedArray or DataView', data);
}

// A tree instance's customization string in options (undefined for none), as bytes.
const customizationIn = (inst, options) => customizationOf(
  inst, options, (value) => bytesOf(value, undefined, 'options.customization'), backend.treeCustomMax);

function checkEncoding(encoding) {
  if (encoding !== undefined && encoding !== 'buffer' && encoding !== 'hex' && encoding !== 'base64') {
    throw unknownEncoding(encoding);
  }
}

function encode(bytes, encoding) {
  checkEncoding(encoding);
  if (encoding === 'hex') {
    let s = '';
    for (const b of bytes) s += (b < 16 ? '0' : '') + b.toString(16);
    return s;
  }
  if (encoding === 'base64') {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  return bytes;
}

class Hash {
  constructor(inst, length, options, state, custom) {
    this._inst = inst;
    this._length = length;
    this._options = options;
    this._state = state;
    this._custom = custom;
  }
  update(data, inputEncoding) {
    if (this._state === null) throw finalized();
    backend.update(this._state, bytesOf(data, inputEncoding, 'data'));
    return this;
  }
  digest(encoding) {
    if (this._state === null) throw finalized();
    checkEncoding(encoding);
    const state = this._state;
    this._state = null;
    return encode(backend.final(state, this._length), encoding);
  }
  // The copy keeps the customization string: options may only repeat it.
  copy(options) {
    if (this._state === null) throw finalized();
    const next = options === undefined ? this._options : options;
    const length = lengthOf(this._inst, next);
    const asked = customizationIn(this._inst, next);
    if (asked !== undefined && !sameCustomization(asked, this._custom)) {
      throw codedError(TypeError, 'ERR_INVALID_ARG_VALUE', "The property 'options.customization' " +
                       'is invalid: a copy keeps the customization string of the hash it copies');
    }
    return new Hash(this._inst, length, next, backend.copy(this._state), this._custom);
  }
}

class Hmac {
  constructor(inst, state) {
    this._inst = inst;
    this._state = state;
  }
  update(data, inputEncoding) {
    if (this._state === null) throw finalized();
    backend.hmacUpdate(this._state, bytesOf(data, inputEncoding, 'data'));
    return this;
  }
  // As node:crypto's Hmac: a second digest() gives an empty result rather than throwing.
  digest(encoding) {
    checkEncoding(encoding);
    if (this._state === null) return encode(new Uint8Array(0), encoding);
    const state = this._state;
    this._state = null;
    return encode(backend.hmacFinal(state, this._inst.digestSize), encoding);
  }
}

// options: { outputLength, customization } (a customization string for the tree instances).
export function createHash(name, options) {
  const inst = instanceOf(name);
  const length = lengthOf(inst, options);
  const custom = customizationIn(inst, options);
  const state = inst.tree ? backend.treeInit(inst.index, custom) : backend.init(inst.index);
  return new Hash(inst, length, options, state, custom === undefined ? undefined : custom.slice());
}

export function createHmac(name, key) {
  const inst = instanceOf(name);
  checkMacInstance(inst, name);
  if (typeof key !== 'string' && !ArrayBuffer.isView(key) && !(key instanceof ArrayBuffer)) {
    throw invalidType('key', 'of type string or an instance of ArrayBuffer, TypedArray or DataView', key);
  }
  return new Hmac(inst, backend.hmacInit(inst.index, bytesOf(key, undefined, 'key')));
}

// hash(name, data[, outputEncoding]) as node:crypto's, hex by default; the third argument may also
// be { outputEncoding, outputLength, customization }, or options may follow an encoding.
export function hash(name, data, outputEncoding, options) {
  const inst = instanceOf(name);
  const bytes = bytesOf(data, undefined, 'data');
  if (outputEncoding !== null && typeof outputEncoding === 'object') {
    options = outputEncoding;
    outputEncoding = options.outputEncoding;
  }
  if (outputEncoding === undefined) outputEncoding = 'hex';
  checkEncoding(outputEncoding);
  const length = lengthOf(inst, options);
  return encode(backend.hash(inst.index, bytes, length, customizationIn(inst, options)), outputEncoding);
}

export function getHashes() {
  return ready().instances.map((inst) => inst.name);
}

export function kernel() {
  return ready().kernel();
}
