// The crypthash hashes in a browser (or any engine with ES modules and WebAssembly), on the wasm
// backend of the Node package:
//
//   import { init, createHash, hash } from 'crypthash/browser';   // browser/crypthash.mjs
//   await init();                                  // crypthash-simd.wasm where SIMD128 runs
//   createHash('xof160', { outputLength: 32 }).update('abc').digest('hex');
//   hash('sponge512', new Uint8Array([1, 2, 3]), 'base64');
//
// init({ url | bytes | module, simd }) takes the module from a URL (by default the package's
// ../wasm/ module that the engine runs), its bytes or a compiled WebAssembly.Module; simd as
// load() takes it.
import { load, hasSimd } from './wasm_backend.mjs';

let backend = null;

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
  return backend.kernel();
}

function ready() {
  if (!backend) throw new Error('crypthash: call and await init() first');
  return backend;
}

function indexOf(name) {
  const index = ready().instances.findIndex((inst) => inst.name === name);
  if (index < 0) {
    const err = new Error(`crypthash: unknown hash ${JSON.stringify(name)} (getHashes() lists them)`);
    err.code = 'ERR_CRYPTHASH_INSTANCE';
    throw err;
  }
  return index;
}

// The output length in bytes: the digest size of a fixed instance (which outputLength may only
// repeat), 64 bytes by default for extendable output.
function lengthOf(index, options) {
  const inst = backend.instances[index];
  const n = options && options.outputLength !== undefined ? options.outputLength : undefined;
  if (n === undefined) return inst.extendable ? 64 : inst.digestSize;
  if (!Number.isSafeInteger(n) || n < 0 || (!inst.extendable && n !== inst.digestSize)) {
    const err = new RangeError(`crypthash: ${inst.name} cannot give outputLength ${n}`);
    err.code = 'ERR_CRYPTHASH_LENGTH';
    throw err;
  }
  return n;
}

const encoder = new TextEncoder();
function bytesOf(data) {
  if (typeof data === 'string') return encoder.encode(data);
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  throw new TypeError('crypthash: data must be a string, an ArrayBuffer or an ArrayBuffer view');
}

function encode(bytes, encoding) {
  if (encoding === undefined || encoding === 'buffer') return bytes;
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
  throw new TypeError(`crypthash: unknown encoding ${JSON.stringify(encoding)} ('hex', 'base64' or none)`);
}

class Hash {
  constructor(index, length, state) {
    this._index = index;
    this._length = length;
    this._state = state;
  }
  update(data) {
    backend.update(this._state, bytesOf(data));
    return this;
  }
  digest(encoding) {
    return encode(backend.final(this._state, this._length), encoding);
  }
  copy() {
    return new Hash(this._index, this._length, backend.copy(this._state));
  }
}

export function createHash(name, options) {
  const index = indexOf(name);
  const length = lengthOf(index, options);
  return new Hash(index, length, backend.init(index));
}

export function hash(name, data, encoding, options) {
  const index = indexOf(name);
  return encode(backend.hash(index, bytesOf(data), lengthOf(index, options)), encoding);
}

export function getHashes() {
  return ready().instances.map((inst) => inst.name);
}

export function kernel() {
  return ready().kernel();
}
