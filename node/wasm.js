// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The same interface over the WebAssembly module alone: SIMD where the engine has it.
const { makeApi } = require('./lib/api.js');

const {
  createHash, createHmac, hash, hashFile, hashMany, getHashes, kernel, kernels, useKernel,
  backend, Hash, Hmac,
} = makeApi(require('./lib/wasm.js').load());

// Listed one by one, so that ES modules can import them by name.
module.exports = {
  createHash, createHmac, hash, hashFile, hashMany, getHashes, kernel, kernels, useKernel,
  backend, Hash, Hmac,
};
