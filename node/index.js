// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// crypthash for Node.js: node:crypto's interface to the instances. The native addon where the
// install step built it, the WebAssembly module otherwise (`backend` tells which).
const { makeApi } = require('./lib/api.js');

const native = require('./lib/native.js').load();
const {
  createHash, createHmac, hash, hashFile, hashMany, getHashes, kernel, kernels, useKernel,
  backend, Hash, Hmac,
} = makeApi(native !== null ? native : require('./lib/wasm.js').load());

// Listed one by one, so that ES modules can import them by name.
module.exports = {
  createHash, createHmac, hash, hashFile, hashMany, getHashes, kernel, kernels, useKernel,
  backend, Hash, Hmac,
};
