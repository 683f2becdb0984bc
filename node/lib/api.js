// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The module's interface, written once over a backend: the native addon (lib/native.js) or the
// WebAssembly module (lib/wasm.js). Both give the same low-level calls (init, treeInit, update,
// final, copy, hash, hmac*, kernel, instances); this file gives them node:crypto's shape:
// createHash returns a Hash that is a stream.Transform, digests come as Buffers or strings, errors
// carry a code. The tree instances take a customization string in the options.

const { Transform } = require('node:stream');
const fs = require('node:fs');
const os = require('node:os');
const { kMaxLength } = require('node:buffer');
const {
  codedError, invalidType, finalized, unknownEncoding, instanceLookup, outputLengthOf,
  checkMacInstance, customizationOf, sameCustomization,
} = require('./checks.js');

// Files are read and hashed in pieces of this size where no thread pool does the work.
const kFileChunk = 1 << 20;

const kState = Symbol('crypthash.state');
const kInstance = Symbol('crypthash.instance');
const kLength = Symbol('crypthash.outputLength');
const kCustom = Symbol('crypthash.customization');
const kBackend = Symbol('crypthash.backend');

function checkEncoding(encoding) {
  if (encoding !== undefined && encoding !== 'buffer' && !Buffer.isEncoding(encoding)) {
    throw unknownEncoding(encoding);
  }
}

// libuv's thread pool: the work items that one tree instance's file may keep busy by default,
// no more than the processors. UV_THREADPOOL_SIZE sizes the pool (4 when unset), as libuv reads it.
const kMaxWorkers = 1024;
function defaultWorkers() {
  const pool = Number.parseInt(process.env.UV_THREADPOOL_SIZE, 10);
  const threads = pool >= 1 && pool <= kMaxWorkers ? pool : 4;
  const cpus = typeof os.availableParallelism === 'function' ? os.availableParallelism()
                                                             : os.cpus().length;
  return Math.max(1, Math.min(threads, cpus));
}

function workersOf(options) {
  const asked = options.workers;
  if (asked === undefined) return defaultWorkers();
  if (typeof asked !== 'number') throw invalidType('options.workers', 'of type number', asked);
  if (!Number.isSafeInteger(asked) || asked < 1 || asked > kMaxWorkers) {
    throw codedError(RangeError, 'ERR_OUT_OF_RANGE',
                     `The value of "options.workers" is out of range. It must be an integer ` +
                     `>= 1 and <= ${kMaxWorkers}. Received ${asked}`);
  }
  return asked;
}

// A Buffer, TypedArray or DataView as bytes; a string in the encoding (UTF-8 by default).
function toBytes(data, encoding, name) {
  if (typeof data === 'string') {
    checkEncoding(encoding);
    return Buffer.from(data, encoding === undefined || encoding === 'buffer' ? 'utf8' : encoding);
  }
  if (ArrayBuffer.isView(data)) {
    return data instanceof Uint8Array ? data
                                      : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  throw invalidType(name, 'of type string or an instance of Buffer, TypedArray, or DataView', data);
}

function encode(bytes, encoding) {
  const buffer = Buffer.isBuffer(bytes) ? bytes
                                        : Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (encoding === undefined || encoding === 'buffer') return buffer;
  checkEncoding(encoding);
  return buffer.toString(encoding);
}

function makeApi(backend) {
  const lookup = instanceLookup(backend.instances);
  const names = Object.freeze(backend.instances.map((instance) => instance.name));
  const outputLength = (inst, options) => outputLengthOf(inst, options, kMaxLength);
  const customization = (inst, options) => customizationOf(
    inst, options, (value) => toBytes(value, undefined, 'options.customization'),
    backend.treeCustomMax);
  // A new hash of the instance: a tree's with its customization string.
  const start = (inst, custom) => (inst.tree ? backend.treeInit(inst.index, custom)
                                             : backend.init(inst.index));

  // Final output of a state, or none for an extendable instance asked for 0 bytes.
  function finish(state, inst, length) {
    return inst.extendable && length === 0 ? Buffer.alloc(0) : backend.final(state, length);
  }

  // ---- Hash: node:crypto's Hash, a Transform built only when used as a stream ------------------

  function Hash(algorithm, options, from) {
    if (!(this instanceof Hash)) return new Hash(algorithm, options, from);
    const inst = from === undefined ? lookup(algorithm) : from[kInstance];
    this[kInstance] = inst;
    this[kLength] = outputLength(inst, options);
    if (from === undefined) {
      const custom = customization(inst, options);
      this[kState] = start(inst, custom);
      this[kCustom] = custom === undefined ? undefined : Buffer.from(custom);
    } else {
      // A copy goes on with its original's customization string: options may repeat it only.
      const asked = customization(inst, options);
      if (asked !== undefined && !sameCustomization(asked, from[kCustom])) {
        throw codedError(TypeError, 'ERR_INVALID_ARG_VALUE',
                         `The property 'options.customization' is invalid: a copy keeps the ` +
                         `customization string of the hash it copies`);
      }
      this[kState] = backend.copy(from[kState]);
      this[kCustom] = from[kCustom];
    }
    this[kBackend] = backend;
    this._options = options;
  }
  lazyTransform(Hash);

  Hash.prototype.update = function update(data, inputEncoding) {
    if (this[kState] === null) throw finalized();
    backend.update(this[kState], toBytes(data, inputEncoding, 'data'));
    return this;
  };

  Hash.prototype.digest = function digest(outputEncoding) {
    if (this[kState] === null) throw finalized();
    checkEncoding(outputEncoding);
    const state = this[kState];
    this[kState] = null;
    return encode(finish(state, this[kInstance], this[kLength]), outputEncoding);
  };

  Hash.prototype.copy = function copy(options) {
    if (this[kState] === null) throw finalized();
    return new Hash(undefined, options === undefined ? this._options : options, this);
  };

  Hash.prototype._transform = function _transform(chunk, encoding, callback) {
    try {
      this.update(chunk, encoding);
    } catch (error) {
      callback(error);
      return;
    }
    callback();
  };

  Hash.prototype._flush = function _flush(callback) {
    try {
      this.push(this.digest());
    } catch (error) {
      callback(error);
      return;
    }
    callback();
  };

  // ---- Hmac: node:crypto's Hmac over the fixed-output instances ---------------------------------

  function Hmac(algorithm, key, options) {
    if (!(this instanceof Hmac)) return new Hmac(algorithm, key, options);
    const inst = lookup(algorithm);
    checkMacInstance(inst, algorithm);
    outputLength(inst, options);
    this[kInstance] = inst;
    this[kLength] = inst.digestSize;
    this[kState] = backend.hmacInit(inst.index, keyBytes(key, options));
    this[kBackend] = backend;
  }
  lazyTransform(Hmac);

  Hmac.prototype.update = function update(data, inputEncoding) {
    if (this[kState] === null) throw finalized();
    backend.hmacUpdate(this[kState], toBytes(data, inputEncoding, 'data'));
    return this;
  };

  // As node:crypto's Hmac: a second digest() gives an empty result rather than throwing.
  Hmac.prototype.digest = function digest(outputEncoding) {
    checkEncoding(outputEncoding);
    if (this[kState] === null) return encode(Buffer.alloc(0), outputEncoding);
    const state = this[kState];
    this[kState] = null;
    return encode(backend.hmacFinal(state, this[kLength]), outputEncoding);
  };

  Hmac.prototype._transform = Hash.prototype._transform;
  Hmac.prototype._flush = Hash.prototype._flush;

  // The key's bytes. A secret KeyObject (or an object of that shape) gives them by export(),
  // which must return bytes: anything else is refused, never taken as another key.
  function keyBytes(key, options) {
    const refuse = () => invalidType('key', 'of type string or an instance of ArrayBuffer, ' +
                                     'Buffer, TypedArray, DataView or a secret KeyObject', key);
    if (key !== null && typeof key === 'object' && typeof key.export === 'function' &&
        key.type === 'secret') {
      const exported = key.export();
      if (!ArrayBuffer.isView(exported)) throw refuse();
      return toBytes(exported, undefined, 'key');
    }
    const encoding = options && options.encoding;
    if (typeof key === 'string' || ArrayBuffer.isView(key)) return toBytes(key, encoding, 'key');
    if (key instanceof ArrayBuffer) return new Uint8Array(key);
    throw refuse();
  }

  // ---- One-shot and batched calls -------------------------------------------------------------

  // hash(algorithm, data[, outputEncoding]) as node:crypto's, hex by default; the third argument
  // may also be { outputEncoding, outputLength, customization }.
  function hash(algorithm, data, outputEncoding) {
    const inst = lookup(algorithm);
    const bytes = toBytes(data, undefined, 'data');
    let options;
    if (outputEncoding !== null && typeof outputEncoding === 'object') {
      options = outputEncoding;
      outputEncoding = options.outputEncoding;
    }
    if (outputEncoding === undefined) outputEncoding = 'hex';
    checkEncoding(outputEncoding);
    const length = outputLength(inst, options);
    const custom = customization(inst, options);
    const out = inst.extendable && length === 0 ? Buffer.alloc(0)
                                                : backend.hash(inst.index, bytes, length, custom);
    return encode(out, outputEncoding);
  }

  function asyncOptions(options) {
    if (options === undefined) return {};
    if (options === null || typeof options !== 'object') {
      throw invalidType('options', 'of type object', options);
    }
    checkEncoding(options.encoding);
    return options;
  }

  // hashFile(algorithm, path[, { outputLength, customization, workers, encoding }]): a Promise
  // of the file's digest. The native backend reads and hashes on libuv's thread pool, a tree
  // instance's large file on up to `workers` work items at once; the WebAssembly one hashes a
  // piece per turn of the event loop, on this thread alone.
  function hashFile(algorithm, path, options) {
    return new Promise((resolve, reject) => {
      const inst = lookup(algorithm);
      options = asyncOptions(options);
      const length = outputLength(inst, options);
      const custom = customization(inst, options);
      const workers = workersOf(options);
      if (typeof path !== 'string' && !Buffer.isBuffer(path) && !(path instanceof URL)) {
        throw invalidType('path', 'of type string or an instance of Buffer or URL', path);
      }
      // A Buffer names the file by its bytes, which need not be UTF-8, as with node:fs.
      const done = backend.hashFile !== undefined
                       ? backend.hashFile(inst.index, path instanceof URL
                                                          ? require('node:url').fileURLToPath(path)
                                                          : path, length, custom, workers)
                       : hashFileInPieces(inst, path, length, custom);
      done.then((out) => resolve(encode(out, options.encoding)), reject);
    });
  }

  async function hashFileInPieces(inst, path, length, custom) {
    const file = await fs.promises.open(path, 'r');
    try {
      const state = start(inst, custom);
      const piece = Buffer.allocUnsafe(kFileChunk);
      for (;;) {
        const { bytesRead } = await file.read(piece, 0, piece.length, null);
        if (bytesRead === 0) break;
        backend.update(state, piece.subarray(0, bytesRead));
      }
      return finish(state, inst, length);
    } finally {
      await file.close();
    }
  }

  // hashMany(algorithm, messages[, { outputLength, customization, encoding }]): a Promise of the
  // digests, one per message, as one call of hash() each would give them.
  function hashMany(algorithm, messages, options) {
    return new Promise((resolve, reject) => {
      const inst = lookup(algorithm);
      options = asyncOptions(options);
      const length = outputLength(inst, options);
      const custom = customization(inst, options);
      if (!Array.isArray(messages)) {
        throw invalidType('messages', 'an instance of Array', messages);
      }
      // Every index, holes included (map() would skip them), so that a hole is refused by name.
      const views = new Array(messages.length);
      for (let i = 0; i < messages.length; ++i) {
        views[i] = toBytes(messages[i], undefined, `messages[${i}]`);
      }
      let done;
      if (inst.extendable && length === 0) {
        done = Promise.resolve(views.map(() => Buffer.alloc(0)));
      } else if (backend.hashMany !== undefined) {
        done = backend.hashMany(inst.index, views, length, custom);
      } else {
        done = Promise.resolve(views.map((v) => backend.hash(inst.index, v, length, custom)));
      }
      done.then((outs) => resolve(outs.map((o) => encode(o, options.encoding))), reject);
    });
  }

  // useKernel(name): runs the library on that kernel from now on (null: the automatic choice).
  function useKernel(name) {
    if (name !== null && name !== undefined && typeof name !== 'string') {
      throw invalidType('name', 'of type string or null', name);
    }
    const rc = backend.useKernel(name === undefined ? null : name);
    if (rc !== 0) {
      const code = backend.errorCodes[rc] || 'ERR_CRYPTHASH';
      const why = code === 'ERR_CRYPTHASH_UNSUPPORTED' ? 'this machine cannot run it' : 'no such kernel';
      throw codedError(Error, code,
                       `kernel ${name}: ${why} (kernels: ${backend.kernels().join(', ')})`);
    }
  }

  return {
    createHash: (algorithm, options) => new Hash(algorithm, options),
    createHmac: (algorithm, key, options) => new Hmac(algorithm, key, options),
    hash,
    hashFile,
    hashMany,
    getHashes: () => names.slice(),
    kernel: () => backend.kernel(),
    kernels: () => backend.kernels(),
    useKernel,
    backend: backend.name,
    Hash,
    Hmac,
  };
}

// Makes Ctor a stream.Transform whose stream state is built at its first use as a stream, so that
// a hash used only through update() and digest() costs no stream construction.
function lazyTransform(Ctor) {
  Object.setPrototypeOf(Ctor.prototype, Transform.prototype);
  Object.setPrototypeOf(Ctor, Transform);
  for (const property of ['_readableState', '_writableState']) {
    Object.defineProperty(Ctor.prototype, property, {
      configurable: true,
      enumerable: true,
      get() {
        Transform.call(this, this._options);
        return this[property];
      },
      set(value) {
        Object.defineProperty(this, property, {
          value, configurable: true, enumerable: true, writable: true,
        });
      },
    });
  }
}

module.exports = { makeApi };
