'use strict';
// crypthash for Node.js: node:crypto's interface to the six instances. The native addon where the
// install step built it, the WebAssembly module otherwise (`backend` tells which).
const { makeApi } = require('./lib/api.js');

const native = require('./lib/native.js').load();
module.exports = makeApi(native !== null ? native : require('./lib/wasm.js').load());
