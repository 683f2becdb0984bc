'use strict';
// The Node.js package against node:crypto, in one run: for every instance, createHash(name)
// .update(data).digest() on the native addon and on the WebAssembly module with and without SIMD,
// next to node:crypto's sha512 and blake2b512, at 64 B, 1000 B and 1 MiB; the median of five
// interleaved rounds, as MB/s and as ratios to the peers. Then the goals: the addon at 1 MiB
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
const oneshot = process.argv[3] && path.resolve(process.argv[3]);
const quick = process.argv.includes('--quick');
const { makeApi } = require(path.join(pkg, 'lib', 'api.js'));
const native = require(path.join(pkg, 'lib', 'native.js')).load();

const sides = [];
if (native !== null) sides.push(['addon', makeApi(native)]);
try {
  const wasm = require(path.join(pkg, 'lib', 'wasm.js'));
  for (const simd of [true, false]) {
    try {
      sides.push([simd ? 'wasm simd' : 'wasm plain', makeApi(wasm.load({ simd }))]);
    } catch (error) {
      console.log(`(no ${simd ? 'SIMD' : 'plain'} WebAssembly module: ${error.message})`);
    }
  }
} catch (error) {
  console.log(`(no WebAssembly modules: ${error.message})`);
}

const lengths = [64, 1000, 1 << 20];
const rounds = 5;
const roundSeconds = quick ? 0.02 : 0.06;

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

// Median ns per call of each candidate, rounds interleaved so that drift hits all alike.
function measure(candidates, data) {
  const samples = candidates.map(() => []);
  for (let r = 0; r < rounds; ++r) {
    candidates.forEach(([, fn], i) => samples[i].push(timeOne(fn, data)));
  }
  return samples.map((s) => s.sort((a, b) => a - b)[Math.floor(s.length / 2)]);
}

const mbps = (bytes, ns) => (bytes / ns) * 1e3;
const fmt = (x, w = 8) => x.toFixed(x >= 100 ? 0 : x >= 10 ? 1 : 2).padStart(w);
const label = (n) => (n >= 1 << 20 ? `${n >> 20} MiB` : `${n} B`);

console.log(`crypthash ${require(path.join(pkg, 'package.json')).version} for Node.js ` +
            `${process.version}, ${os.cpus()[0].model.trim()}; addon kernel ` +
            `${native !== null ? native.kernel() : '-'}; sides: ${sides.map((s) => s[0]).join(', ')}`);
console.log('createHash(name).update(data).digest(), median of five rounds, MB/s; ' +
            'x: ratio of speed to node:crypto sha512 / blake2b512 in the same run\n');

const peers = [['sha512', (d) => crypto.createHash('sha512').update(d).digest()],
               ['blake2b512', (d) => crypto.createHash('blake2b512').update(d).digest()]];
const figures = {};  // figures[instance][side][length] = ns per call
const header = ['instance'.padEnd(12), 'side'.padEnd(11),
                ...lengths.map((n) => `${label(n)} MB/s   x sha512  x b2b`.padStart(30))].join('');
console.log(header);
const data = Object.fromEntries(lengths.map((n) => {
  const b = Buffer.alloc(n);
  for (let i = 0; i < n; ++i) b[i] = (i * 7) & 0xff;
  return [n, b];
}));
const peerNs = {};
for (const name of sides[0][1].getHashes()) {
  figures[name] = {};
  for (const [side] of sides) figures[name][side] = {};
  for (const n of lengths) {
    const candidates = [
      ...sides.map(([side, api]) => [side, (d) => api.createHash(name).update(d).digest()]),
      ...peers,
    ];
    const ns = measure(candidates, data[n]);
    sides.forEach(([side], i) => { figures[name][side][n] = ns[i]; });
    peerNs[n] = peerNs[n] || { sha512: [], blake2b512: [] };
    peerNs[n].sha512.push(ns[sides.length]);
    peerNs[n].blake2b512.push(ns[sides.length + 1]);
  }
  for (const [side] of sides) {
    const cells = lengths.map((n) => {
      const ns = figures[name][side][n];
      const sha = peerNs[n].sha512[peerNs[n].sha512.length - 1];
      const b2b = peerNs[n].blake2b512[peerNs[n].blake2b512.length - 1];
      return `${fmt(mbps(n, ns), 12)} ${fmt(sha / ns, 9)} ${fmt(b2b / ns, 6)}`.padStart(30);
    });
    console.log([name.padEnd(12), side.padEnd(11), ...cells].join(''));
  }
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(['sha512'.padEnd(23), ...lengths.map((n) =>
  `${fmt(mbps(n, median(peerNs[n].sha512)), 12)}`.padEnd(30))].join(''));
console.log(['blake2b512'.padEnd(23), ...lengths.map((n) =>
  `${fmt(mbps(n, median(peerNs[n].blake2b512)), 12)}`.padEnd(30))].join(''));

// ---- Goals ----
console.log('\nGoals');
const verdict = (ok) => (ok ? 'met' : 'NOT met');
if (native !== null && oneshot) {
  const api = sides[0][1];
  for (const name of api.getHashes()) {
    const c = JSON.parse(execFileSync(oneshot, [name, native.kernel(), String(64), String(1 << 20)],
                                      { encoding: 'utf8' }));
    const mib = 1 << 20;
    const ratio = figures[name].addon[mib] / c[mib].crypthash;
    const ours = figures[name].addon[64] - c[64].crypthash;
    const theirs = median(peerNs[64].sha512) - c[64].sha512;
    console.log(`${name.padEnd(12)} addon 1 MiB / C one-shot on ${native.kernel()}: ` +
                `${ratio.toFixed(3)} (goal <= 1.1: ${verdict(ratio <= 1.1)}); per-call overhead at 64 B: ` +
                `${ours.toFixed(0)} ns, node:crypto sha512's ${theirs.toFixed(0)} ns ` +
                `(goal: no more: ${verdict(ours <= theirs)})`);
  }
}
const simd = sides.find((s) => s[0] === 'wasm simd');
const plain = sides.find((s) => s[0] === 'wasm plain');
if (simd && plain) {
  for (const name of simd[1].getHashes()) {
    const ratio = figures[name]['wasm plain'][1 << 20] / figures[name]['wasm simd'][1 << 20];
    console.log(`${name.padEnd(12)} wasm SIMD / plain at 1 MiB: ${ratio.toFixed(2)}x ` +
                `(goal >= 2: ${verdict(ratio >= 2)})`);
  }
}
