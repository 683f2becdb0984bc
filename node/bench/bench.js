// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The Node.js package against node:crypto, in one run: for every instance, createHash(name)
// .update(data).digest() on the native addon and on the WebAssembly module with and without SIMD,
// next to node:crypto's sha512 and blake2b512, at 64 B, 1000 B and 1 MiB; each side in a process
// of its own with the peers, the median of seven interleaved rounds, as MB/s and as ratios to the
// peers of the same process. Then the goals: the addon at 1 MiB
// within 1.1x of the C library's one-shot on the same kernel; its per-call overhead at 64 B no
// more than node:crypto's sha512's (each call's time less its C call's time); the SIMD module at
// least twice the plain one. A benchmark, not a test: it prints figures and judges, and fails
// only when a call fails.
//
//   node bench.js PACKAGE_DIR ONESHOT_PROGRAM [--quick]
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const os = require('node:os');

const pkg = path.resolve(process.argv[2] || '.');
const oneshot = process.argv[3] && !process.argv[3].startsWith('--') && path.resolve(process.argv[3]);
const quick = process.argv.includes('--quick');
const sideArg = process.argv.find((a) => a.startsWith('--side='));
const { makeApi } = require(path.join(pkg, 'lib', 'api.js'));

const lengths = [64, 1000, 1 << 20];
const rounds = quick ? 1 : 7;
const roundSeconds = quick ? 0.002 : 0.05;

// The sides, each measured in a process of its own: one backend per process, as in an
// application, so that no side's calls make another's code polymorphic. Each process times
// node:crypto's peers too, interleaved with its side, and the ratios come from one process.
const sideNames = ['addon', 'wasm simd', 'wasm plain'];
function openSide(side) {
  if (side === 'addon') {
    const native = require(path.join(pkg, 'lib', 'native.js')).load();
    if (native === null) throw new Error('no native addon in the package');
    return makeApi(native);
  }
  return makeApi(require(path.join(pkg, 'lib', 'wasm.js')).load({ simd: side === 'wasm simd' }));
}

function timeOne(fn, data) {
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed;
  do {
    for (let i = 0; i < 8; ++i) fn(data);
    calls += 8;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < roundSeconds);
  return (elapsed / calls) * 1e9;
}

// Median ns per call of each candidate, rounds interleaved so that drift hits all alike; the
// first round warms up and is not counted.
function measure(candidates, data) {
  const samples = candidates.map(() => []);
  for (let r = 0; r <= rounds; ++r) {
    candidates.forEach(([, fn], i) => {
      const ns = timeOne(fn, data);
      if (r > 0) samples[i].push(ns);
    });
  }
  return samples.map((s) => s.sort((a, b) => a - b)[Math.floor(s.length / 2)]);
}

const data = Object.fromEntries(lengths.map((n) => {
  const b = Buffer.alloc(n);
  for (let i = 0; i < n; ++i) b[i] = (i * 7) & 0xff;
  return [n, b];
}));

if (sideArg) {
  // A child: this side and the peers, as JSON figures[instance][length] = {side, sha512, blake2b512}.
  const api = openSide(sideArg.slice('--side='.length));
  const figures = { kernel: api.kernel(), instances: {} };
  for (const name of api.getHashes()) {
    figures.instances[name] = {};
    for (const n of lengths) {
      const [side, sha512, blake2b512] = measure([
        ['side', (d) => api.createHash(name).update(d).digest()],
        ['sha512', (d) => crypto.createHash('sha512').update(d).digest()],
        ['blake2b512', (d) => crypto.createHash('blake2b512').update(d).digest()],
      ], data[n]);
      figures.instances[name][n] = { side, sha512, blake2b512 };
    }
  }
  process.stdout.write(JSON.stringify(figures));
  process.exit(0);
}

const results = {};
for (const side of sideNames) {
  try {
    const args = [__filename, pkg, `--side=${side}`, ...(quick ? ['--quick'] : [])];
    results[side] = JSON.parse(execFileSync(process.execPath, args, {
      encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
  } catch (error) {
    console.log(`(${side}: not measured: ${String(error.stderr || error.message).trim().split('\n').pop()})`);
  }
}
const sides = Object.keys(results);
if (sides.length === 0) process.exit(1);

const mbps = (bytes, ns) => (bytes / ns) * 1e3;
const fmt = (x, w = 8) => x.toFixed(x >= 100 ? 0 : x >= 10 ? 1 : 2).padStart(w);
const label = (n) => (n >= 1 << 20 ? `${n >> 20} MiB` : `${n} B`);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

console.log(`crypthash ${require(path.join(pkg, 'package.json')).version} for Node.js ` +
            `${process.version}, ${os.cpus()[0].model.trim()}; kernels: ` +
            sides.map((s) => `${s} ${results[s].kernel}`).join(', '));
console.log('createHash(name).update(data).digest(), one process per side, median of ' +
            `${rounds} interleaved rounds, MB/s; x: ratio of speed to node:crypto's sha512 / ` +
            'blake2b512 in the same process\n');
console.log(['instance'.padEnd(12), 'side'.padEnd(11),
             ...lengths.map((n) => `${label(n)} MB/s   x sha512  x b2b`.padStart(30))].join(''));
const names = Object.keys(results[sides[0]].instances);
for (const name of names) {
  for (const side of sides) {
    const cells = lengths.map((n) => {
      const f = results[side].instances[name][n];
      return `${fmt(mbps(n, f.side), 12)} ${fmt(f.sha512 / f.side, 9)} ${fmt(f.blake2b512 / f.side, 6)}`
        .padStart(30);
    });
    console.log([name.padEnd(12), side.padEnd(11), ...cells].join(''));
  }
}
for (const peer of ['sha512', 'blake2b512']) {
  const all = (n) => sides.flatMap((s) => names.map((name) => results[s].instances[name][n][peer]));
  console.log([`${peer} (node:crypto, median)`.padEnd(23),
               ...lengths.map((n) => fmt(mbps(n, median(all(n))), 12).padEnd(30))].join(''));
}

// ---- Goals ----
console.log('\nGoals');
const verdict = (ok) => (ok ? 'met' : 'NOT met');
if (results.addon && oneshot) {
  const kernel = results.addon.kernel;
  for (const name of names) {
    const c = JSON.parse(execFileSync(oneshot, [name, kernel, '64', String(1 << 20)], { encoding: 'utf8' }));
    const mib = 1 << 20;
    const f = results.addon.instances[name];
    const ratio = f[mib].side / c[mib].crypthash;
    const ours = f[64].side - c[64].crypthash;
    const theirs = f[64].sha512 - c[64].sha512;
    console.log(`${name.padEnd(12)} addon 1 MiB / C one-shot on ${kernel}: ${ratio.toFixed(3)} ` +
                `(goal <= 1.1: ${verdict(ratio <= 1.1)}); per-call overhead at 64 B: ` +
                `${ours.toFixed(0)} ns, node:crypto sha512's ${theirs.toFixed(0)} ns ` +
                `(goal: no more: ${verdict(ours <= theirs)})`);
  }
}
if (results['wasm simd'] && results['wasm plain']) {
  for (const name of names) {
    const mib = 1 << 20;
    const ratio = results['wasm plain'].instances[name][mib].side /
                  results['wasm simd'].instances[name][mib].side;
    console.log(`${name.padEnd(12)} wasm SIMD / plain at 1 MiB: ${ratio.toFixed(2)}x ` +
                `(goal >= 2: ${verdict(ratio >= 2)})`);
  }
}
