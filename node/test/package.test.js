// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The packed tarball installed offline into a fresh folder, as a user installs it: npm builds the
// addon from the tarball's sources with node-gyp against the installed Node.js headers, and the
// package hashes as the tool does (the tree instances as libcrypthash's tree hasher does). Where the addon cannot be built, or is built for another
// processor, it takes the WebAssembly module with the same results.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const pkg = process.env.CRYPTHASH_NODE_PACKAGE;
const tool = process.env.CRYPTHASH_TOOL;
const version = JSON.parse(fs.readFileSync(path.join(pkg, 'package.json'), 'utf8')).version;
const hasWasm = fs.existsSync(path.join(pkg, 'wasm'));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'crypthash-npm-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));
// An empty cache of npm's own: nothing may come from anywhere but the tarball.
const env = { ...process.env, npm_config_cache: path.join(work, 'cache'), npm_config_offline: 'true',
              npm_config_audit: 'false', npm_config_fund: 'false', npm_config_update_notifier: 'false' };
delete env.npm_config_nodedir;

function npm(args, cwd, extra = {}) {
  return execFileSync('npm', args, { cwd, env: { ...env, ...extra }, encoding: 'utf8',
                                     stdio: ['ignore', 'pipe', 'pipe'] });
}

let tarball;
test('npm pack makes a tarball of the package and its sources, without build output', () => {
  const out = npm(['pack', '--json', '--pack-destination', work, pkg], work);
  const [info] = JSON.parse(out);
  tarball = path.join(work, info.filename);
  assert.equal(info.filename, `crypthash-${version}.tgz`);
  const names = info.files.map((f) => f.path);
  for (const needed of ['package.json', 'index.js', 'index.d.ts', 'binding.gyp', 'lib/api.js',
                        'scripts/install.js', 'test_vectors.json', 'src/addon.c', 'src/libcrypthash/hasher.cpp',
                        'src/generated/x86_64/libcrypthash_kernels.inc',
                        'src/generated/aarch64/libcrypthash_kernels.inc']) {
    assert.ok(names.includes(needed), `${needed} is not in the tarball`);
  }
  if (hasWasm) {
    assert.ok(names.some((n) => /^wasm\/.*\.wasm$/.test(n)), 'no WebAssembly module');
    assert.ok(names.includes('browser/crypthash.d.mts'), 'no types for the browser module');
  }
  assert.ok(!names.some((n) => n.startsWith('build/')), 'build output in the tarball');
});

function installInto(name, extra) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: `t-${name}`, private: true }));
  npm(['install', '--foreground-scripts', tarball], dir, extra);
  return dir;
}

// The digests of "abc" under every instance, computed in the installed package by a fresh node.
function digestsIn(dir) {
  const script = `const c = require('crypthash');
    console.log(JSON.stringify({ backend: c.backend,
      digests: c.getHashes().map((n) => c.hash(n, 'abc')) }));`;
  return JSON.parse(execFileSync(process.execPath, ['-e', script], { cwd: dir, encoding: 'utf8' }));
}

function toolDigests() {
  const abc = path.join(work, 'abc');
  fs.writeFileSync(abc, 'abc');
  // Every instance of the library, as the staged package's backend lists them; the tree
  // instances by libcrypthash's tree hasher called from C.
  return require(path.join(pkg, 'lib', 'native.js')).load().instances.map(({ name, tree }) =>
    execFileSync(tree ? process.env.CRYPTHASH_TREE_DIGEST : tool,
                 tree ? [name, '64', '', abc] : ['-a', name, abc], { encoding: 'utf8' }).split(/\s+/)[0]);
}

test('installed offline into a fresh folder, the addon is built and hashes as the tool', () => {
  const dir = installInto('native');
  const addon = path.join(dir, 'node_modules', 'crypthash', 'build', 'Release', 'crypthash.node');
  assert.ok(fs.existsSync(addon), 'no addon was built');
  const symbols = execFileSync('nm', ['-D', '--defined-only', addon], { encoding: 'utf8' })
    .trim().split('\n').map((line) => line.split(/\s+/).pop()).sort();
  assert.deepEqual(symbols, ['napi_register_module_v1', 'node_api_module_get_api_version_v1']);
  // No libnode of one Node.js (Debian's node-gyp links it): Node-API comes from the process.
  assert.doesNotMatch(execFileSync('readelf', ['-d', addon], { encoding: 'utf8' }), /NEEDED.*libnode/);
  const got = digestsIn(dir);
  assert.equal(got.backend, 'native');
  assert.deepEqual(got.digests, toolDigests());
});

test('where the addon cannot be built, the install succeeds and takes the WebAssembly module', (t) => {
  if (!hasWasm) {
    t.skip('this build has no WebAssembly modules (no wasm32 toolchain)');
    return;
  }
  const dir = installInto('no-compiler', { CC: 'false', CXX: 'false' });
  assert.ok(!fs.existsSync(path.join(dir, 'node_modules', 'crypthash', 'build')), 'a half build was left');
  const got = digestsIn(dir);
  assert.equal(got.backend, 'wasm');
  assert.deepEqual(got.digests, toolDigests());
});

test('built for aarch64 by a cross compiler, the addon is an arm64 object that this machine ' +
     'cannot load, and the package takes the WebAssembly module', (t) => {
  const cross = 'aarch64-linux-gnu-g++';
  const found = (process.env.PATH || '').split(path.delimiter)
    .some((d) => fs.existsSync(path.join(d, cross)));
  if (!found || !hasWasm || process.arch !== 'x64') {
    t.skip(`needs ${cross}, the WebAssembly modules and an x86-64 host`);
    return;
  }
  const dir = installInto('arm64', { CC: 'aarch64-linux-gnu-gcc', CXX: cross, LINK: cross,
                                     npm_config_arch: 'arm64' });
  const addon = path.join(dir, 'node_modules', 'crypthash', 'build', 'Release', 'crypthash.node');
  assert.match(execFileSync('readelf', ['-h', addon], { encoding: 'utf8' }), /Machine:\s+AArch64/);
  const got = digestsIn(dir);
  assert.equal(got.backend, 'wasm');
  assert.deepEqual(got.digests, toolDigests());
});
