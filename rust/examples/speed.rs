// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! Speed of the crate's hashers against libcrypthash called directly (the C rate) and the sha2
//! crate's SHA-512: 64-byte and 64 KiB updates and a 1 MiB one-shot, in MB/s (10^6 bytes per
//! second), the median of five runs of about 0.2 s each.
//!
//!     cargo run --release --example speed

use crypthash::digest::Digest;
use crypthash::{ffi, Fsponge1024, Fsponge768, Instance, Sponge384, Sponge512};
use std::os::raw::c_void;
use std::time::{Duration, Instant};

/// Reads the output, so that the compiler keeps the hashing that made it.
fn keep(out: &[u8]) {
    unsafe { std::ptr::read_volatile(out.as_ptr()) };
}

const TOTAL: usize = 1 << 24; // bytes hashed per run of the streaming cases

/// The median rate of five runs of `f`, which hashes `bytes` bytes per call.
fn rate(bytes: usize, mut f: impl FnMut()) -> f64 {
    let mut rates = Vec::with_capacity(5);
    for _ in 0..5 {
        let start = Instant::now();
        let mut calls = 0usize;
        while start.elapsed() < Duration::from_millis(200) {
            f();
            calls += 1;
        }
        rates.push((calls * bytes) as f64 / start.elapsed().as_secs_f64() / 1e6);
    }
    rates.sort_by(f64::total_cmp);
    rates[2]
}

/// A digest through the crate: `piece`-byte updates of TOTAL bytes (or one call for a one-shot).
fn crate_rate<D: Digest>(piece: usize, one_shot: bool) -> f64 {
    let data = vec![0x5au8; if one_shot { 1 << 20 } else { piece }];
    if one_shot {
        return rate(data.len(), || {
            keep(&D::digest(&data));
        });
    }
    rate(TOTAL, || {
        let mut h = D::new();
        for _ in 0..TOTAL / piece {
            Digest::update(&mut h, &data);
        }
        keep(&h.finalize());
    })
}

/// The same through libcrypthash's C calls.
fn c_rate(index: i32, piece: usize, one_shot: bool) -> f64 {
    let digest = unsafe { ffi::crypthash_digest_size(index) };
    let mut out = vec![0u8; digest];
    let data = vec![0x5au8; if one_shot { 1 << 20 } else { piece }];
    if one_shot {
        return rate(data.len(), || unsafe {
            ffi::crypthash_hash(index, data.as_ptr().cast(), 8 * data.len() as u64, out.as_mut_ptr(), 8 * digest as u64);
        });
    }
    let mut h = vec![0u64; (unsafe { ffi::crypthash_hasher_size() } + 7) / 8];
    let p = h.as_mut_ptr() as *mut c_void;
    rate(TOTAL, || unsafe {
        ffi::crypthash_init(p, index);
        for _ in 0..TOTAL / piece {
            ffi::crypthash_update(p, data.as_ptr().cast(), piece);
        }
        ffi::crypthash_final(p, out.as_mut_ptr(), digest);
    })
}

const CASES: [(&str, usize, bool); 3] = [("64-byte updates", 64, false), ("64 KiB updates", 65536, false),
                                         ("1 MiB one-shot", 1 << 20, true)];

fn row<D: Digest + Instance>(sha512: &[f64]) {
    for ((what, piece, one_shot), sha) in CASES.iter().zip(sha512) {
        let (r, c) = (crate_rate::<D>(*piece, *one_shot), c_rate(D::INDEX, *piece, *one_shot));
        println!("{:<12} {what:<16} {r:>6.0} {c:>6.0} {:>8.3} {:>9.2}", D::NAME, c / r, r / sha);
    }
}

fn main() {
    println!("crypthash {} on the {} kernel, MB/s (median of five runs)", crypthash::version(), crypthash::kernel());
    let sha512: Vec<f64> = CASES.iter().map(|(_, piece, one_shot)| crate_rate::<sha2::Sha512>(*piece, *one_shot)).collect();
    for ((what, _, _), sha) in CASES.iter().zip(&sha512) {
        println!("{:<12} {what:<16} {sha:>6.0}", "sha2 SHA-512");
    }
    println!("{:<12} {:<16} {:>6} {:>6} {:>8} {:>9}", "instance", "case", "crate", "C", "C/crate", "/SHA-512");
    row::<Sponge384>(&sha512);
    row::<Sponge512>(&sha512);
    row::<Fsponge768>(&sha512);
    row::<Fsponge1024>(&sha512);
}
