// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The native backend: the addon that the package's install step built (build/Release), or null
// where there is none, so that the caller can take the WebAssembly module instead. Hashes in
// progress live in Buffers of the addon's state size: a copy is a Buffer copy, and a state is
// zeroed once its digest is taken. MAC states, which stand for the key, get memory of their own
// rather than a slice of Buffer's shared pool.
const path = require('node:path');
const util = require('node:util');

function openAddon() {
  try {
    return require(path.join(__dirname, '..', 'build', 'Release', 'crypthash.node'));
  } catch (error) {
    if (error && (error.code === 'MODULE_NOT_FOUND' || error.code === 'ERR_DLOPEN_FAILED')) {
      return null;
    }
    throw error;
  }
}

// The addon's Error for a failed system call (errno, syscall, path) as node:fs makes them: code
// and message from libuv's table in this Node.js, "ENXIO: no such device or address, open 'x'".
let systemErrors = null;
function systemError(error) {
  if (!(error instanceof Error) || typeof error.errno !== 'number' ||
      typeof error.syscall !== 'string') {
    return error;
  }
  if (systemErrors === null) systemErrors = util.getSystemErrorMap();
  const [code, text] = systemErrors.get(error.errno) ||
                       [util.getSystemErrorName(error.errno), error.message];
  const fsError = new Error(`${code}: ${text}, ${error.syscall} '${error.path}'`);
  return Object.assign(fsError, { errno: error.errno, code, syscall: error.syscall,
                                  path: error.path });
}

function load() {
  const addon = openAddon();
  if (addon === null) return null;
  const { stateSize, hmacStateSize, treeStateSize } = addon;
  // One update and one final serve every kind; the addon tells them apart by size.
  const finish = (state, n) => {
    const out = Buffer.allocUnsafe(n);
    addon.final(state, out);
    state.fill(0);
    return out;
  };
  const copyOf = (state) => {
    const copy = state.length === hmacStateSize ? Buffer.allocUnsafeSlow(hmacStateSize)
                                                : Buffer.allocUnsafe(state.length);
    state.copy(copy);
    return copy;
  };
  return {
    name: 'native',
    instances: addon.instances,
    errorCodes: addon.errorCodes,
    kernel: addon.kernel,
    kernels: addon.kernels,
    useKernel: addon.useKernel,
    init(index) {
      const state = Buffer.allocUnsafe(stateSize);
      addon.init(state, index);
      return state;
    },
    treeCustomMax: addon.treeCustomMax,
    treeInit(index, custom) {
      const state = Buffer.allocUnsafe(treeStateSize);
      addon.treeInit(state, index, custom);
      return state;
    },
    update: addon.update,
    final: finish,
    copy: copyOf,
    hash(index, data, n, custom) {
      const out = Buffer.allocUnsafe(n);
      addon.hash(index, data, out, custom);
      return out;
    },
    hmacInit(index, key) {
      const state = Buffer.allocUnsafeSlow(hmacStateSize);
      addon.hmacInit(state, index, key);
      return state;
    },
    hmacUpdate: addon.update,
    hmacFinal: finish,
    hmacCopy: copyOf,
    hashMany: addon.hashMany,
    // A tree instance's large file on up to `workers` work items of the thread pool at once.
    hashFile: (index, file, n, custom, workers) =>
      addon.hashFile(index, file, n, custom, workers).catch((error) => {
        throw systemError(error);
      }),
  };
}

module.exports = { load };
