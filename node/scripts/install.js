// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The package's install step: builds the native addon with the node-gyp that npm brings, against
// the headers of the Node.js that runs it when they are installed beside it (so nothing is
// downloaded), and never fails the install: without a compiler the package uses its WebAssembly
// module instead.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');

function nodeGyp() {
  if (process.env.npm_config_node_gyp) return process.env.npm_config_node_gyp;
  const bundled = path.join(path.dirname(process.execPath), '..', 'lib', 'node_modules', 'npm',
                            'node_modules', 'node-gyp', 'bin', 'node-gyp.js');
  return fs.existsSync(bundled) ? bundled : null;
}

// The prefix whose include/node holds this Node.js's headers, when there is one.
function installedHeaders() {
  const prefix = path.join(path.dirname(process.execPath), '..');
  return fs.existsSync(path.join(prefix, 'include', 'node', 'node_api.h')) ? prefix : null;
}

function main() {
  if (process.env.CRYPTHASH_NODE_NATIVE === '0') {
    console.log('crypthash: CRYPTHASH_NODE_NATIVE=0: using the WebAssembly module');
    return;
  }
  const gyp = nodeGyp();
  if (gyp === null) {
    console.log('crypthash: no node-gyp found: using the WebAssembly module');
    return;
  }
  const args = [gyp, 'rebuild', '--jobs', 'max'];
  const headers = installedHeaders();
  if (!process.env.npm_config_nodedir && headers !== null) args.push(`--nodedir=${headers}`);
  const result = spawnSync(process.execPath, args, { cwd: root, stdio: 'inherit' });
  if (result.status !== 0) {
    console.log('crypthash: the native addon could not be built: using the WebAssembly module');
    fs.rmSync(path.join(root, 'build'), { recursive: true, force: true });
  }
}

main();
