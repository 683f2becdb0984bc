// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! What the suites share: the vector file, its messages, hex, and a small seeded generator.
#![allow(dead_code)]

use serde_json::Value;

/// product/test_vectors.json of the source tree, or the file CRYPTHASH_TEST_VECTORS names.
pub fn vectors() -> Value {
    let path = std::env::var("CRYPTHASH_TEST_VECTORS")
        .unwrap_or_else(|_| concat!(env!("CARGO_MANIFEST_DIR"), "/../product/test_vectors.json").to_string());
    let text = std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("{path}: {e}"));
    serde_json::from_str(&text).unwrap()
}

/// A message, key or state of the file: {"bits", "hex"} (the hex repeated) or {"bits", "mod"}
/// (byte i is i mod M), as ceil(bits / 8) bytes with the bit count.
pub fn bytes_of(v: &Value) -> (Vec<u8>, u64) {
    let bits = v["bits"].as_u64().unwrap();
    let n = ((bits + 7) / 8) as usize;
    let data = match (v.get("hex"), v.get("mod")) {
        (Some(h), _) => unhex(h.as_str().unwrap()).into_iter().cycle().take(n).collect(),
        (_, Some(m)) => (0..n).map(|i| (i as u64 % m.as_u64().unwrap()) as u8).collect(),
        _ => panic!("a message of neither form: {v}"),
    };
    (data, bits)
}

pub fn unhex(s: &str) -> Vec<u8> {
    (0..s.len()).step_by(2).map(|i| u8::from_str_radix(&s[i..i + 2], 16).unwrap()).collect()
}

pub fn hex(b: &[u8]) -> String {
    b.iter().map(|x| format!("{x:02x}")).collect()
}

/// splitmix64: split points and message bytes that differ per seed and repeat per run.
pub struct Rng(pub u64);

impl Rng {
    pub fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }
    pub fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }
    pub fn bytes(&mut self, n: usize) -> Vec<u8> {
        (0..n).map(|_| self.next() as u8).collect()
    }
    /// Cut points of 0..n in increasing order, some pieces empty.
    pub fn cuts(&mut self, n: usize, pieces: usize) -> Vec<usize> {
        let mut c: Vec<usize> = (0..pieces - 1).map(|_| self.below(n + 1)).collect();
        c.push(0);
        c.push(n);
        c.sort_unstable();
        c
    }
}
