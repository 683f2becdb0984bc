'use strict';
// The native backend: the addon that the package's install step built (build/Release), or null
// where there is none, so that the caller can take the WebAssembly module instead.
const path = require('node:path');

function load() {
  try {
    return require(path.join(__dirname, '..', 'build', 'Release', 'crypthash.node'));
  } catch (error) {
    if (error && error.code === 'MODULE_NOT_FOUND') return null;
    if (error && error.code === 'ERR_DLOPEN_FAILED') return null;
    throw error;
  }
}

module.exports = { load };
