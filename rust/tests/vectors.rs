// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! The shared test vectors (product/test_vectors.json) through the crate's types: digests and
//! extendable output read in uneven chunks, HMAC against the family's and RustCrypto's generic
//! one, and saved states both ways.

mod common;

use common::{bytes_of, hex, unhex, vectors, Rng};
use crypthash::digest::crypto_common::BlockSizeUser;
use crypthash::digest::{Digest, ExtendableOutput, FixedOutput, KeyInit, Mac, XofReader};
use crypthash::*;
use hmac::SimpleHmac;
use serde_json::Value;

/// Calls `$fixed::<Type, HmacType>(v)` or `$xof::<Type>(v)` for the vector's instance.
macro_rules! dispatch {
    ($v:expr, $fixed:ident, $xof:ident) => {{
        let v: &Value = $v;
        let name = v["instance"].as_str().unwrap();
        macro_rules! fixed {
            ($T:ident, $M:ident, $n:literal, $i:literal, $r:ident, $d:ident) => {
                if name == $n {
                    return $fixed::<$T, $M>(v);
                }
            };
        }
        macro_rules! xof {
            ($T:ident, $n:literal, $i:literal, $r:ident) => {
                if name == $n {
                    return $xof::<$T>(v);
                }
            };
        }
        macro_rules! tree {
            ($T:ident, $n:literal, $i:literal, $r:ident) => {};
        }
        crypthash::for_each_instance!(fixed, xof, tree);
        panic!("the crate has no type for {name}");
    }};
}

/// The output bytes of a vector, the bits past `output_bits` in the last byte cleared.
fn read_all(reader: &mut impl XofReader, output_bits: u64, rng: &mut Rng) -> Vec<u8> {
    let mut out = vec![0u8; ((output_bits + 7) / 8) as usize];
    let mut at = 0;
    while at < out.len() {
        let n = (1 + rng.below(200)).min(out.len() - at);
        reader.read(&mut out[at..at + n]);
        at += n;
    }
    if output_bits % 8 != 0 {
        *out.last_mut().unwrap() &= 0xffu8 << (8 - output_bits % 8);
    }
    out
}

/// Absorbs a message: bit-exact in one call, or a whole-byte one in random pieces.
fn absorb<T: SpongeHasher>(h: &mut T, msg: &[u8], bits: u64, rng: &mut Rng) {
    if bits % 8 != 0 || rng.below(2) == 0 {
        return h.update_bits(msg, bits).unwrap();
    }
    let cuts = rng.cuts(msg.len(), 4);
    for w in cuts.windows(2) {
        h.try_update(&msg[w[0]..w[1]]).unwrap();
    }
}

#[test]
fn digests_and_extendable_output() {
    fn fixed<T: Digest + SpongeHasher + FixedOutput + Default, M>(v: &Value) {
        let (msg, bits) = bytes_of(&v["message"]);
        let mut h = T::default();
        absorb(&mut h, &msg, bits, &mut Rng(bits));
        assert_eq!(hex(&h.finalize_fixed()), v["output"], "{v}");
    }
    fn xof<T: ExtendableOutput + SpongeHasher + Default>(v: &Value) {
        let (msg, bits) = bytes_of(&v["message"]);
        let mut rng = Rng(bits);
        let mut h = T::default();
        absorb(&mut h, &msg, bits, &mut rng);
        let out = read_all(&mut h.finalize_xof(), v["output_bits"].as_u64().unwrap(), &mut rng);
        assert_eq!(hex(&out), v["output"], "{v}");
    }
    for v in vectors()["digests"].as_array().unwrap() {
        (|| dispatch!(v, fixed, xof))();
    }
}

#[test]
fn hmac_and_the_generic_hmac() {
    // The family's MAC matches the vectors; RustCrypto's SimpleHmac over the same hash matches
    // them too except where a key longer than the block has a digest longer than the block
    // (fsponge1024, keys over 120 bytes), which it cuts to the block.
    let mut differing = 0;
    fn fixed<D, M>(v: &Value) -> bool
    where
        D: Digest + BlockSizeUser + Clone,
        M: Mac + KeyInit + Clone,
    {
        let (key, _) = bytes_of(&v["key"]);
        let (msg, _) = bytes_of(&v["message"]);
        let expected = unhex(v["mac"].as_str().unwrap());
        let m = <M as Mac>::new_from_slice(&key).unwrap().chain_update(&msg);
        assert_eq!(hex(&m.clone().finalize().into_bytes()), v["mac"], "{v}");
        m.clone().verify_slice(&expected).unwrap();
        let mut wrong = expected.clone();
        wrong[0] ^= 1;
        assert!(m.verify_slice(&wrong).is_err());

        let generic = <SimpleHmac<D> as Mac>::new_from_slice(&key).unwrap().chain_update(&msg);
        let cut = key.len() > D::block_size() && <D as Digest>::output_size() > D::block_size();
        assert_eq!(generic.finalize().into_bytes().as_slice() != &expected[..], cut, "{v}");
        cut
    }
    for v in vectors()["hmac"].as_array().unwrap() {
        let name = v["instance"].as_str().unwrap();
        macro_rules! fixed_hmac {
            ($T:ident, $M:ident, $n:literal, $i:literal, $r:ident, $d:ident) => {
                if name == $n {
                    differing += fixed::<$T, $M>(v) as usize;
                }
            };
        }
        macro_rules! skip {
            ($T:ident, $n:literal, $i:literal, $r:ident) => {};
        }
        crypthash::for_each_instance!(fixed_hmac, skip, skip);
    }
    assert!(differing > 0, "no vector has a key that the generic HMAC cuts");
}

#[test]
fn saved_states_both_ways() {
    // Each vector's state resumes to its output, and the same message hashed here exports the
    // same bytes.
    fn fixed<T: SpongeHasher + FixedOutput + Default, M>(v: &Value) {
        let (msg, bits) = bytes_of(&v["message"]);
        let saved = unhex(v["saved"].as_str().unwrap());
        assert_eq!(hex(&T::import(&saved).unwrap().finalize_fixed()), v["output"], "{v}");
        let mut h = T::default();
        h.update_bits(&msg, bits).unwrap();
        assert_eq!(h.export().unwrap(), saved, "{v}");
    }
    fn xof<T: SpongeHasher + ExtendableOutput<Reader = Reader<T>> + Default>(v: &Value) {
        let (msg, bits) = bytes_of(&v["message"]);
        let saved = unhex(v["saved"].as_str().unwrap());
        let squeezed = v["squeezed"].as_u64().unwrap() as usize;
        let output_bits = v["output_bits"].as_u64().unwrap();
        let mut rng = Rng(bits);
        let mut resumed = if squeezed > 0 {
            assert_eq!(T::import(&saved).err(), Some(Error::Squeezing));
            Reader::<T>::import(&saved).unwrap()
        } else {
            T::import(&saved).unwrap().finalize_xof()
        };
        assert_eq!(hex(&read_all(&mut resumed, output_bits, &mut rng)), v["output"], "{v}");

        let mut h = T::default();
        h.update_bits(&msg, bits).unwrap();
        if squeezed == 0 {
            assert_eq!(h.export().unwrap(), saved, "{v}");
        }
        let mut reader = h.finalize_xof();
        reader.read(&mut vec![0u8; squeezed]);
        if squeezed > 0 {
            assert_eq!(reader.export().unwrap(), saved, "{v}");
        }
    }
    for v in vectors()["saved_states"].as_array().unwrap() {
        (|| dispatch!(v, fixed, xof))();
    }
}
