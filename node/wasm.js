'use strict';
// The same interface over the WebAssembly module alone: SIMD where the engine has it.
const { makeApi } = require('./lib/api.js');

module.exports = makeApi(require('./lib/wasm.js').load());
