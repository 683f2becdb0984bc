// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! The crate against the library: its constants against the library's answers, streaming in
//! random pieces with a clone midway against the C one-shot, hash_many, generic code over the
//! traits, saved states moved between Rust and the C API, and misuse answered with errors.

mod common;

use common::{hex, Rng};
use crypthash::digest::crypto_common::{BlockSizeUser, KeySizeUser};
use crypthash::digest::{Digest, DynDigest, ExtendableOutput, Mac, OutputSizeUser, Update, XofReader};
use crypthash::*;
use std::ffi::{CStr, CString};
use std::os::raw::c_void;

/// The C one-shot: `out_bytes` bytes of output of a whole-byte message (empty customization).
fn c_hash(index: i32, msg: &[u8], out_bytes: usize) -> Vec<u8> {
    let mut out = vec![0u8; out_bytes];
    let rc = unsafe {
        ffi::crypthash_hash(index, msg.as_ptr().cast(), 8 * msg.len() as u64, out.as_mut_ptr(), 8 * out_bytes as u64)
    };
    assert_eq!(rc, 0);
    out
}

fn default_out(index: i32) -> usize {
    unsafe { ffi::crypthash_default_output_size(index) }
}

/// A random message of a length around the instance's blocks (its chunks for a tree).
fn message(rng: &mut Rng, index: i32) -> Vec<u8> {
    let unit = match unsafe { ffi::crypthash_tree_chunk_size(index) } {
        0 => unsafe { ffi::crypthash_block_size(index) },
        chunk => chunk,
    };
    let n = rng.below(3 * unit + 2);
    rng.bytes(n)
}

/// Streams `msg` into `h` in random pieces, cloning it before a random piece; the clone, given
/// the rest, is returned.
fn split_and_clone<H: Update + Clone>(h: &mut H, msg: &[u8], rng: &mut Rng) -> H {
    let pieces = 1 + rng.below(6);
    let cuts = rng.cuts(msg.len(), pieces);
    let at = rng.below(cuts.len() - 1);
    let mut copy = None;
    for (i, w) in cuts.windows(2).enumerate() {
        if i == at {
            copy = Some(h.clone());
        }
        h.update(&msg[w[0]..w[1]]);
        if let Some(c) = copy.as_mut() {
            c.update(&msg[w[0]..w[1]]);
        }
    }
    copy.unwrap()
}

#[test]
fn constants_are_the_library_answers() {
    let mut types = 0;
    let name = |i: i32| unsafe { CStr::from_ptr(ffi::crypthash_instance_name(i)) }.to_str().unwrap();
    let by_name = |n: &str| {
        let n = CString::new(n).unwrap();
        unsafe { ffi::crypthash_instance_by_name(n.as_ptr()) }
    };
    macro_rules! common {
        ($T:ident, $n:literal, $i:literal) => {
            assert_eq!((<$T as Instance>::NAME, <$T as Instance>::INDEX), ($n, $i));
            assert_eq!(name($i), $n);
            assert_eq!(by_name($n), $i);
            assert_eq!(<$T as BlockSizeUser>::block_size(), unsafe { ffi::crypthash_block_size($i) }, $n);
            types += 1;
        };
    }
    macro_rules! fixed {
        ($T:ident, $M:ident, $n:literal, $i:literal, $r:ident, $d:ident) => {
            common!($T, $n, $i);
            assert_eq!(unsafe { ffi::crypthash_extendable($i) }, 0, $n);
            assert_eq!(<$T as OutputSizeUser>::output_size(), unsafe { ffi::crypthash_digest_size($i) }, $n);
            assert_eq!(<$M as OutputSizeUser>::output_size(), unsafe { ffi::crypthash_digest_size($i) }, $n);
            assert_eq!(<$M as KeySizeUser>::key_size(), unsafe { ffi::crypthash_block_size($i) }, $n);
        };
    }
    macro_rules! xof {
        ($T:ident, $n:literal, $i:literal, $r:ident) => {
            common!($T, $n, $i);
            assert_eq!(unsafe { ffi::crypthash_extendable($i) }, 1, $n);
            assert_eq!(unsafe { ffi::crypthash_tree_chunk_size($i) }, 0, $n);
        };
    }
    macro_rules! tree {
        ($T:ident, $n:literal, $i:literal, $r:ident) => {
            common!($T, $n, $i);
            assert_ne!(unsafe { ffi::crypthash_tree_chunk_size($i) }, 0, $n);
        };
    }
    crypthash::for_each_instance!(fixed, xof, tree);
    // Every instance the library lists has a type.
    let listed = (0..).take_while(|&i| !unsafe { ffi::crypthash_instance_name(i) }.is_null()).count();
    assert_eq!(types, listed);
    assert_eq!(version(), env!("CARGO_PKG_VERSION"));
    assert!(!kernel().is_empty());
}

#[test]
fn random_pieces_and_a_clone_midway_give_the_one_shot() {
    let mut rng = Rng(1);
    macro_rules! fixed {
        ($T:ident, $M:ident, $n:literal, $i:literal, $r:ident, $d:ident) => {
            for _ in 0..12 {
                let msg = message(&mut rng, $i);
                let one_shot = c_hash($i, &msg, default_out($i));
                let mut h = $T::new();
                let copy = split_and_clone(&mut h, &msg, &mut rng);
                assert_eq!(hex(&copy.finalize()), hex(&one_shot), "{} of {} bytes", $n, msg.len());
                assert_eq!(hex(&Digest::finalize_reset(&mut h)), hex(&one_shot));
                assert_eq!(hex(&h.chain(&msg).finalize()), hex(&one_shot), "{} after reset", $n);
            }
        };
    }
    macro_rules! xof {
        ($T:ident, $n:literal, $i:literal, $r:ident) => {
            for _ in 0..12 {
                let msg = message(&mut rng, $i);
                let one_shot = c_hash($i, &msg, 3 * <$T as BlockSizeUser>::block_size() + 5);
                let mut h = $T::default();
                let copy = split_and_clone(&mut h, &msg, &mut rng);
                for hash in [h, copy] {
                    let mut reader = hash.finalize_xof();
                    let cuts = rng.cuts(one_shot.len(), 5);
                    let mut out = vec![0u8; one_shot.len()];
                    for w in cuts.windows(2) {
                        reader.read(&mut out[w[0]..w[1]]);
                    }
                    assert_eq!(hex(&out), hex(&one_shot), "{} of {} bytes", $n, msg.len());
                }
            }
        };
    }
    crypthash::for_each_instance!(fixed, xof, xof);
}

#[test]
fn hash_many_and_generic_code() {
    let mut rng = Rng(2);
    let messages: Vec<Vec<u8>> = (0..9).map(|i| rng.bytes(37 * i * i)).collect();
    macro_rules! fixed {
        ($T:ident, $M:ident, $n:literal, $i:literal, $r:ident, $d:ident) => {
            let many = $T::hash_many(&messages).unwrap();
            // The same digests through Digest, and through DynDigest reused after finalize_reset.
            let mut dynamic: Box<dyn DynDigest> = Box::new($T::new());
            for (m, d) in messages.iter().zip(&many) {
                assert_eq!(hex(d), hex(&$T::digest(m)), $n);
                DynDigest::update(dynamic.as_mut(), m);
                assert_eq!(hex(&dynamic.finalize_reset()), hex(d), $n);
            }
            assert!($T::hash_many::<&[u8]>(&[]).unwrap().is_empty());
        };
    }
    macro_rules! xof {
        ($T:ident, $n:literal, $i:literal, $r:ident) => {
            let many = $T::hash_many(&messages, 100).unwrap();
            for (m, d) in messages.iter().zip(&many) {
                assert_eq!(hex(d), hex(&c_hash($i, m, 100)), $n);
            }
        };
    }
    macro_rules! tree {
        ($T:ident, $n:literal, $i:literal, $r:ident) => {};
    }
    crypthash::for_each_instance!(fixed, xof, tree);
}

#[test]
fn tree_customization() {
    // The library's known answers: the first 32 output bytes of the input whose byte i is
    // i mod 251, with and without a customization string.
    let cases: [(&str, usize, &[u8], &str); 4] = [
        ("tree128", 8191, b"", "dc6b3775f7e5644da0b8a1097e530f7dabb8269366f85e9a48c6adf200561e83"),
        ("tree128", 32769, b"doc", "0b61d227cbf973128881905e40339ae6e0889afc188b57c47b3bbde5a7b1f05d"),
        ("tree160", 0, b"doc", "e7822eef0a0f85c9fe2a4f9a4308ffe571378af5a995380f1a574dd030abc1fb"),
        ("tree160", 139267, b"", "483bf21e578301228b98e18d72faeb6de4cdac335ec21ca1813bdae9074e1132"),
    ];
    for (name, n, custom, expected) in cases {
        let input: Vec<u8> = (0..n).map(|i| (i % 251) as u8).collect();
        let mut out = [0u8; 32];
        match name {
            "tree128" => Tree128::new(custom).unwrap().chain(&input).finalize_xof().read(&mut out),
            _ => Tree160::new(custom).unwrap().chain(&input).finalize_xof().read(&mut out),
        }
        assert_eq!(hex(&out), expected, "{name} of {n} bytes, customization {custom:?}");
    }
    assert_eq!(Tree128::new(&[7; 257]).unwrap_err().name(), Some("CRYPTHASH_ERROR_LENGTH"));
    assert!(Tree128::new(&[7; 256]).is_ok());
}

/// Storage for a C hasher of `bytes` bytes.
fn c_storage(bytes: usize) -> Vec<u64> {
    vec![0u64; (bytes + 7) / 8]
}

type CFinish = unsafe extern "C" fn(*mut c_void, *mut u8, usize) -> i32;

/// A message hashed in two halves, once begun in Rust and finished through the C API, once the
/// other way, against the C one-shot.
fn sponge_interop<T: SpongeHasher + Update + Default>(finish: impl Fn(T) -> Vec<u8>, c_finish: CFinish,
                                                      out_bytes: usize, rng: &mut Rng) {
    let msg = message(rng, T::INDEX);
    let cut = rng.below(msg.len() + 1);
    let one_shot = hex(&c_hash(T::INDEX, &msg, out_bytes));
    let mut c = c_storage(unsafe { ffi::crypthash_hasher_size() });
    let c_ptr = c.as_mut_ptr() as *mut c_void;

    let saved = T::default().chain(&msg[..cut]).export().unwrap();
    let mut out = vec![0u8; out_bytes];
    unsafe {
        assert_eq!(ffi::crypthash_import(c_ptr, saved.as_ptr(), saved.len()), 0);
        assert_eq!(ffi::crypthash_update(c_ptr, msg[cut..].as_ptr().cast(), msg.len() - cut), 0);
        assert_eq!(c_finish(c_ptr, out.as_mut_ptr(), out.len()), 0);
    }
    assert_eq!(hex(&out), one_shot, "{} from Rust to C", T::NAME);

    let mut saved = vec![0u8; unsafe { ffi::crypthash_export_size() }];
    unsafe {
        assert_eq!(ffi::crypthash_init(c_ptr, T::INDEX), 0);
        assert_eq!(ffi::crypthash_update(c_ptr, msg.as_ptr().cast(), cut), 0);
        assert_eq!(ffi::crypthash_export(c_ptr, saved.as_mut_ptr(), saved.len()), 0);
    }
    assert_eq!(hex(&finish(T::import(&saved).unwrap().chain(&msg[cut..]))), one_shot, "{} from C to Rust", T::NAME);
}

fn tree_interop<T: Instance + Update + Default + Clone + ExtendableOutput>(
    export: impl Fn(&T) -> Vec<u8>, import: impl Fn(&[u8]) -> T, rng: &mut Rng) {
    let msg = message(rng, T::INDEX);
    let cut = rng.below(msg.len() + 1);
    let one_shot = hex(&c_hash(T::INDEX, &msg, 100));
    let mut c = c_storage(unsafe { ffi::crypthash_tree_hasher_size() });
    let c_ptr = c.as_mut_ptr() as *mut c_void;

    let saved = export(&T::default().chain(&msg[..cut]));
    let mut out = vec![0u8; 100];
    unsafe {
        assert_eq!(ffi::crypthash_tree_import(c_ptr, saved.as_ptr(), saved.len()), 0);
        assert_eq!(ffi::crypthash_tree_update(c_ptr, msg[cut..].as_ptr().cast(), msg.len() - cut), 0);
        assert_eq!(ffi::crypthash_tree_squeeze(c_ptr, out.as_mut_ptr(), out.len()), 0);
    }
    assert_eq!(hex(&out), one_shot, "{} from Rust to C", T::NAME);

    let mut saved = vec![0u8; saved.len()];
    unsafe {
        assert_eq!(ffi::crypthash_tree_init(c_ptr, T::INDEX, std::ptr::null(), 0), 0);
        assert_eq!(ffi::crypthash_tree_update(c_ptr, msg.as_ptr().cast(), cut), 0);
        assert_eq!(ffi::crypthash_tree_export(c_ptr, saved.as_mut_ptr(), saved.len()), 0);
    }
    import(&saved).chain(&msg[cut..]).finalize_xof().read(&mut out);
    assert_eq!(hex(&out), one_shot, "{} from C to Rust", T::NAME);
}

#[test]
fn saved_states_move_between_rust_and_c() {
    let mut rng = Rng(3);
    for _ in 0..4 {
        macro_rules! fixed {
            ($T:ident, $M:ident, $n:literal, $i:literal, $r:ident, $d:ident) => {
                sponge_interop::<$T>(|h| h.finalize().to_vec(), ffi::crypthash_final, default_out($i), &mut rng);
            };
        }
        macro_rules! xof {
            ($T:ident, $n:literal, $i:literal, $r:ident) => {
                let read = |h: $T| {
                    let mut out = vec![0u8; 300];
                    h.finalize_xof().read(&mut out);
                    out
                };
                sponge_interop::<$T>(read, ffi::crypthash_squeeze, 300, &mut rng);
            };
        }
        macro_rules! tree {
            ($T:ident, $n:literal, $i:literal, $r:ident) => {
                tree_interop::<$T>(|h| h.export().unwrap(), |s| $T::import(s).unwrap(), &mut rng);
            };
        }
        crypthash::for_each_instance!(fixed, xof, tree);
    }
}

#[test]
fn misuse_is_an_error() {
    let name = |e: Error| e.name();
    // A byte update after the message ended inside a byte: an error, or a panic in Rust
    // through the trait; the digest of the bits stays available.
    let mut h = Sponge512::new();
    h.update_bits(&[0xa5, 0xff], 9).unwrap();
    assert_eq!(h.try_update(b"x").map_err(name), Err(Some("CRYPTHASH_ERROR_PARTIAL")));
    let panicked = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| Update::update(&mut h, b"x")));
    assert!(panicked.unwrap_err().downcast_ref::<String>().unwrap().contains("CRYPTHASH_ERROR_PARTIAL"));
    let mut bits = [0u8; 64];
    assert_eq!(unsafe { ffi::crypthash_hash(1, [0xa5u8, 0x80].as_ptr().cast(), 9, bits.as_mut_ptr(), 512) }, 0);
    assert_eq!(hex(&h.finalize()), hex(&bits));
    // More bits than the slice holds are refused before the library reads anything.
    assert_eq!(Sponge512::new().update_bits(&[1, 2], 17), Err(Error::BitsBeyondData { bits: 17, bytes: 2 }));

    let saved = Sponge512::new().chain(b"abc").export().unwrap();
    let mut damaged = saved.clone();
    damaged[40] ^= 1;
    let state = Some("CRYPTHASH_ERROR_STATE");
    assert_eq!(Sponge512::import(&damaged).map_err(name).err(), Some(state));
    assert_eq!(Sponge512::import(&saved[1..]).map_err(name).err(), Some(state));
    assert_eq!(Sponge512::import(&[]).map_err(name).err(), Some(state));
    assert_eq!(Sponge384::import(&saved).err(), Some(Error::OtherInstance("sponge512".into())));
    assert_eq!(Reader::<Xof128>::import(&saved).err(), Some(Error::OtherInstance("sponge512".into())));
    assert_eq!(Tree128::import(&saved).err(), Some(Error::OtherInstance("sponge512".into())));
    let tree = Tree128::default().chain(b"abc").export().unwrap();
    assert_eq!(Tree160::import(&tree).err(), Some(Error::OtherInstance("tree128".into())));
    assert_eq!(Sponge512::import(&tree).err(), Some(Error::OtherInstance("tree128".into())));
    let mut reading = Tree128::default().finalize_xof();
    reading.read(&mut [0u8; 3]);
    assert_eq!(Tree128::import(&reading.export().unwrap()).err(), Some(Error::Squeezing));
    assert!(TreeReader::<Tree128>::import(&reading.export().unwrap()).is_ok());
    let e = Sponge512::import(&damaged).unwrap_err();
    assert!(e.to_string().contains("CRYPTHASH_ERROR_STATE"), "{e}");

    // MAC tags of another value or length fail to verify.
    let mac = || <HmacSponge384 as Mac>::new_from_slice(b"key").unwrap().chain_update(b"abc");
    let mut tag = mac().finalize().into_bytes().to_vec();
    assert!(mac().verify_slice(&tag[..47]).is_err());
    tag[47] ^= 0x80;
    assert!(mac().verify_slice(&tag).is_err());
}
