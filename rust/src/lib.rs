// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! The crypthash family of hash functions, from libcrypthash, behind RustCrypto's `digest` traits.
//!
//! One type per instance of the library's list:
//!
//! - the fixed-output instances (`Sponge384`, `Sponge512`, `Fsponge768`, `Fsponge1024`) implement
//!   `Default + Clone + Update + FixedOutput + FixedOutputReset + Reset + HashMarker +
//!   OutputSizeUser + BlockSizeUser`, so [`Digest`](digest::Digest) and
//!   [`DynDigest`](digest::DynDigest) work on them;
//! - the extendable-output instances (`Xof128`, `Xof160`) implement `ExtendableOutput` and
//!   `ExtendableOutputReset`, their output read through a [`Reader`];
//! - the tree instances (`Tree128`, `Tree160`) take a customization string at construction and
//!   implement `ExtendableOutput`, read through a [`TreeReader`];
//! - `HmacSponge384`, ... are the family's HMAC, with `KeyInit + Update + FixedOutput +
//!   MacMarker`, so [`Mac`](digest::Mac) works on them (its `verify` compares in constant time).
//!   Use these, not `hmac::SimpleHmac<Fsponge1024>`: that one cuts the digest of a key longer than
//!   the 120-byte block to the block, and so gives another MAC for such keys.
//!
//! ```
//! use crypthash::{Fsponge768, HmacSponge512, Xof128};
//! use crypthash::digest::{Digest, ExtendableOutput, Mac, Update, XofReader};
//!
//! let digest = Fsponge768::digest(b"abc");
//! let mut out = [0u8; 32];
//! Xof128::default().chain(b"abc").finalize_xof().read(&mut out);
//! let mut mac = HmacSponge512::new_from_slice(b"key").unwrap();
//! Mac::update(&mut mac, b"abc");
//! let tag = mac.finalize().into_bytes();
//! # assert_eq!(digest.len(), 96); assert_eq!(tag.len(), 64);
//! ```
//!
//! Every size and name comes from the library at run time or from its headers at build time; a
//! trait's typenum constant is checked against the library's answer by the tests. The trait
//! methods cannot fail, with one exception: a byte update after [`Sponge384::update_bits`] ended
//! the message inside a byte panics (use `try_update` for a `Result`). Every other refusal of the
//! library comes back as an [`Error`].

#![deny(missing_docs)]

pub use digest;

use core::fmt;
use core::marker::PhantomData;
use digest::consts::*;
use digest::typenum::Unsigned;
use digest::crypto_common::{BlockSizeUser, KeySizeUser};
use digest::{
    ExtendableOutput, ExtendableOutputReset, FixedOutput, FixedOutputReset, HashMarker, InvalidLength,
    Key, KeyInit, MacMarker, Output, OutputSizeUser, Reset, Update, XofReader,
};
use std::ffi::CStr;
use std::os::raw::{c_char, c_int, c_void};

pub mod ffi;

include!(concat!(env!("OUT_DIR"), "/instances.rs"));

/// A refused call.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum Error {
    /// libcrypthash refused the call with this `crypthash_error` code ([`Error::name`] gives its
    /// enumerator's name, `Display` the library's description).
    Library(i32),
    /// `update_bits` was asked for more bits than the slice holds.
    BitsBeyondData {
        /// The bits asked for.
        bits: u64,
        /// The bytes given.
        bytes: usize,
    },
    /// A saved state of another instance than the type's: the name of the one it holds.
    OtherInstance(String),
    /// A saved state of extendable output already being read, given to a hasher: the type's
    /// reader (`Reader::import`) continues it.
    Squeezing,
}

impl Error {
    /// The enumerator's name of a library error ("CRYPTHASH_ERROR_PARTIAL", ...).
    pub fn name(&self) -> Option<&'static str> {
        match *self {
            Error::Library(code) => c_str(unsafe { ffi::crypthash_error_name(code) }),
            _ => None,
        }
    }
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Error::Library(code) => {
                let text = c_str(unsafe { ffi::crypthash_strerror(*code) }).unwrap_or("unknown error");
                write!(f, "{text} ({})", self.name().unwrap_or("unknown code"))
            }
            Error::BitsBeyondData { bits, bytes } => write!(f, "{bits} bits asked of {bytes} bytes"),
            Error::OtherInstance(name) => write!(f, "a saved state of {name}"),
            Error::Squeezing => f.write_str("a saved state of output being read: import it as a reader"),
        }
    }
}

impl std::error::Error for Error {}

/// A string of the library's, which lives as long as the library is loaded (for the process).
fn c_str(p: *const c_char) -> Option<&'static str> {
    if p.is_null() {
        return None;
    }
    unsafe { CStr::from_ptr(p) }.to_str().ok()
}

fn check(rc: c_int) -> Result<(), Error> {
    if rc == 0 {
        Ok(())
    } else {
        Err(Error::Library(rc))
    }
}

/// The version of the libcrypthash loaded ("0.2.0").
pub fn version() -> &'static str {
    c_str(unsafe { ffi::crypthash_version() }).unwrap_or("")
}

/// The name of the code path libcrypthash runs on this machine ("avx2", "portable", ...).
pub fn kernel() -> &'static str {
    c_str(unsafe { ffi::crypthash_kernel() }).unwrap_or("")
}

/// What the library tells of an instance type: its name and its value in the C enum.
pub trait Instance {
    /// The instance's name, as libcrypthash prints it ("sponge384").
    const NAME: &'static str;
    /// Its value in the C enum `crypthash_instance`.
    const INDEX: i32;
}

/// What every sponge type (fixed and extendable output) has beyond the digest traits, for code
/// generic over them; each type has the same methods of its own.
pub trait SpongeHasher: Instance + Sized {
    /// Absorbs bytes, or says why not (after an `update_bits` that ended inside a byte).
    fn try_update(&mut self, data: &[u8]) -> Result<(), Error>;
    /// Absorbs the first `bits` bits of `data` (see the types' own method).
    fn update_bits(&mut self, data: &[u8], bits: u64) -> Result<(), Error>;
    /// The hash in progress as libcrypthash's saved state.
    fn export(&self) -> Result<Vec<u8>, Error>;
    /// The hash a saved state of this instance holds.
    fn import(saved: &[u8]) -> Result<Self, Error>;
}

/// Storage for one of the library's plain structs, of the size the library gives, aligned as
/// `u64`. Cloning it clones the hash in progress.
#[derive(Clone)]
struct Words(Box<[u64]>);

impl Words {
    fn new(bytes: usize) -> Self {
        Words(vec![0u64; (bytes + 7) / 8].into_boxed_slice())
    }
    fn ptr(&self) -> *const c_void {
        self.0.as_ptr().cast()
    }
    fn mut_ptr(&mut self) -> *mut c_void {
        self.0.as_mut_ptr().cast()
    }
}

fn bits_of(bytes: usize) -> Result<u64, Error> {
    (bytes as u64).checked_mul(8).ok_or(Error::BitsBeyondData { bits: u64::MAX, bytes })
}

/// A `crypthash_hasher` of a sponge instance.
#[derive(Clone)]
struct Sponge(Words);

impl Sponge {
    fn new(index: i32, name: &str) -> Self {
        let mut w = Words::new(unsafe { ffi::crypthash_hasher_size() });
        let rc = unsafe { ffi::crypthash_init(w.mut_ptr(), index) };
        assert_eq!(rc, 0, "libcrypthash does not know {name} as instance {index}");
        Sponge(w)
    }
    fn update(&mut self, data: &[u8]) -> Result<(), Error> {
        check(unsafe { ffi::crypthash_update(self.0.mut_ptr(), data.as_ptr().cast(), data.len()) })
    }
    fn update_bits(&mut self, data: &[u8], bits: u64) -> Result<(), Error> {
        if bits > bits_of(data.len()).unwrap_or(u64::MAX) {
            return Err(Error::BitsBeyondData { bits, bytes: data.len() });
        }
        check(unsafe { ffi::crypthash_update_bits(self.0.mut_ptr(), data.as_ptr().cast(), bits) })
    }
    fn final_into(&mut self, out: &mut [u8]) -> Result<(), Error> {
        check(unsafe { ffi::crypthash_final(self.0.mut_ptr(), out.as_mut_ptr(), out.len()) })
    }
    fn squeeze(&mut self, out: &mut [u8]) -> Result<(), Error> {
        check(unsafe { ffi::crypthash_squeeze(self.0.mut_ptr(), out.as_mut_ptr(), out.len()) })
    }
    fn reset(&mut self) {
        let rc = unsafe { ffi::crypthash_reset(self.0.mut_ptr()) };
        assert_eq!(rc, 0, "libcrypthash refused to reset a hasher it made");
    }
    fn export(&self) -> Result<Vec<u8>, Error> {
        let mut buf = vec![0u8; unsafe { ffi::crypthash_export_size() }];
        check(unsafe { ffi::crypthash_export(self.0.ptr(), buf.as_mut_ptr(), buf.len()) })?;
        Ok(buf)
    }
    /// The hasher a saved state of instance `index` holds, and the state's phase.
    fn import(index: i32, saved: &[u8]) -> Result<(Self, i32), Error> {
        let phase = saved_phase(index, saved)?;
        let mut w = Words::new(unsafe { ffi::crypthash_hasher_size() });
        check(unsafe { ffi::crypthash_import(w.mut_ptr(), saved.as_ptr(), saved.len()) })?;
        Ok((Sponge(w), phase))
    }
    /// Each message hashed into a buffer of `out_bytes` bytes by `crypthash_hash_many`.
    fn hash_many<M: AsRef<[u8]>, O: AsMut<[u8]>>(index: i32, messages: &[M], out: &mut [O],
                                                 out_bytes: usize) -> Result<(), Error> {
        let data: Vec<*const c_void> = messages.iter().map(|m| m.as_ref().as_ptr().cast()).collect();
        let bits = messages.iter().map(|m| bits_of(m.as_ref().len())).collect::<Result<Vec<u64>, _>>()?;
        let outs: Vec<*mut u8> = out.iter_mut().map(|o| o.as_mut().as_mut_ptr()).collect();
        check(unsafe {
            ffi::crypthash_hash_many(index, data.len(), data.as_ptr(), bits.as_ptr(), outs.as_ptr(),
                                     bits_of(out_bytes)?)
        })
    }
}

/// The phase of a saved state (a hasher's or a tree's) of instance `index`, checked as import
/// checks it.
fn saved_phase(index: i32, saved: &[u8]) -> Result<i32, Error> {
    let (mut instance, mut phase) = (-1, 0);
    check(unsafe { ffi::crypthash_saved_info(saved.as_ptr(), saved.len(), &mut instance, &mut phase) })?;
    if instance != index {
        let name = c_str(unsafe { ffi::crypthash_instance_name(instance) }).unwrap_or("?");
        return Err(Error::OtherInstance(name.to_string()));
    }
    Ok(phase)
}

/// A `crypthash_tree_hasher`.
#[derive(Clone)]
struct Tree(Words);

impl Tree {
    fn new(index: i32, custom: &[u8]) -> Result<Self, Error> {
        let mut w = Words::new(unsafe { ffi::crypthash_tree_hasher_size() });
        check(unsafe { ffi::crypthash_tree_init(w.mut_ptr(), index, custom.as_ptr().cast(), custom.len()) })?;
        Ok(Tree(w))
    }
    fn update(&mut self, data: &[u8]) {
        let rc = unsafe { ffi::crypthash_tree_update(self.0.mut_ptr(), data.as_ptr().cast(), data.len()) };
        assert_eq!(rc, 0, "libcrypthash refused a tree update");
    }
    fn squeeze(&mut self, out: &mut [u8]) {
        let rc = unsafe { ffi::crypthash_tree_squeeze(self.0.mut_ptr(), out.as_mut_ptr(), out.len()) };
        assert_eq!(rc, 0, "libcrypthash refused a tree squeeze");
    }
    fn export(&self) -> Result<Vec<u8>, Error> {
        let mut buf = vec![0u8; unsafe { ffi::crypthash_tree_export_size() }];
        check(unsafe { ffi::crypthash_tree_export(self.0.ptr(), buf.as_mut_ptr(), buf.len()) })?;
        Ok(buf)
    }
    /// The tree hasher a saved state of instance `index` holds, and the state's phase.
    fn import(index: i32, saved: &[u8]) -> Result<(Self, i32), Error> {
        let phase = saved_phase(index, saved)?;
        let mut w = Words::new(unsafe { ffi::crypthash_tree_hasher_size() });
        check(unsafe { ffi::crypthash_tree_import(w.mut_ptr(), saved.as_ptr(), saved.len()) })?;
        Ok((Tree(w), phase))
    }
}

/// The output of an extendable-output instance, read in any chunks: they form one stream.
pub struct Reader<T> {
    s: Sponge,
    _instance: PhantomData<fn() -> T>,
}

impl<T> Clone for Reader<T> {
    fn clone(&self) -> Self {
        Reader { s: self.s.clone(), _instance: PhantomData }
    }
}

impl<T: Instance> Reader<T> {
    /// The saved state of the reader (where the stream is), for [`Reader::import`].
    pub fn export(&self) -> Result<Vec<u8>, Error> {
        self.s.export()
    }
    /// The reader of a saved state of `T`: one being read continues its stream; one of a message
    /// still open ends the message and reads from the start.
    pub fn import(saved: &[u8]) -> Result<Self, Error> {
        let (s, _) = Sponge::import(T::INDEX, saved)?;
        Ok(Reader { s, _instance: PhantomData })
    }
}

impl<T> XofReader for Reader<T> {
    fn read(&mut self, buffer: &mut [u8]) {
        if let Err(e) = self.s.squeeze(buffer) {
            panic!("libcrypthash refused to squeeze: {e}");
        }
    }
}

impl<T: Instance> fmt::Debug for Reader<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Reader<{}> {{ .. }}", T::NAME)
    }
}

/// The output of a tree instance, read in any chunks: they form one stream.
pub struct TreeReader<T> {
    t: Tree,
    _instance: PhantomData<fn() -> T>,
}

impl<T> Clone for TreeReader<T> {
    fn clone(&self) -> Self {
        TreeReader { t: self.t.clone(), _instance: PhantomData }
    }
}

impl<T: Instance> TreeReader<T> {
    /// The saved state of the reader (where the stream is), for [`TreeReader::import`].
    pub fn export(&self) -> Result<Vec<u8>, Error> {
        self.t.export()
    }
    /// The reader of a saved tree state of `T` (one of an open input ends the input).
    pub fn import(saved: &[u8]) -> Result<Self, Error> {
        Ok(TreeReader { t: Tree::import(T::INDEX, saved)?.0, _instance: PhantomData })
    }
}

impl<T> XofReader for TreeReader<T> {
    fn read(&mut self, buffer: &mut [u8]) {
        self.t.squeeze(buffer);
    }
}

impl<T: Instance> fmt::Debug for TreeReader<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "TreeReader<{}> {{ .. }}", T::NAME)
    }
}

/// Methods every sponge type has: streaming with errors as `Result`, bit-exact messages, saved
/// states.
macro_rules! sponge_methods {
    ($T:ident, $name:literal, $index:literal) => {
        impl Instance for $T {
            const NAME: &'static str = $name;
            const INDEX: i32 = $index;
        }

        impl $T {
            #[doc = concat!("Starts a ", $name, " hash of the empty message.")]
            pub fn new() -> Self {
                $T { s: Sponge::new($index, $name) }
            }
            /// Absorbs bytes, or says why not: after an `update_bits` that ended inside a byte,
            /// `CRYPTHASH_ERROR_PARTIAL`.
            pub fn try_update(&mut self, data: &[u8]) -> Result<(), Error> {
                self.s.update(data)
            }
            /// Absorbs the first `bits` bits of `data`; a final partial byte contributes its bits
            /// from the most significant down. When `bits` is not a multiple of 8 this ends the
            /// message: a later byte update is refused.
            pub fn update_bits(&mut self, data: &[u8], bits: u64) -> Result<(), Error> {
                self.s.update_bits(data, bits)
            }
            /// The hash in progress as libcrypthash's saved state, which any build of it on any
            /// machine resumes (also through its C API).
            pub fn export(&self) -> Result<Vec<u8>, Error> {
                self.s.export()
            }
        }

        impl Default for $T {
            fn default() -> Self {
                Self::new()
            }
        }

        impl SpongeHasher for $T {
            fn try_update(&mut self, data: &[u8]) -> Result<(), Error> {
                $T::try_update(self, data)
            }
            fn update_bits(&mut self, data: &[u8], bits: u64) -> Result<(), Error> {
                $T::update_bits(self, data, bits)
            }
            fn export(&self) -> Result<Vec<u8>, Error> {
                $T::export(self)
            }
            fn import(saved: &[u8]) -> Result<Self, Error> {
                $T::import(saved)
            }
        }

        impl Update for $T {
            /// # Panics
            /// After an `update_bits` that ended inside a byte (`try_update` returns the error).
            fn update(&mut self, data: &[u8]) {
                if let Err(e) = self.s.update(data) {
                    panic!("{} refused the update: {e}", $name);
                }
            }
        }

        impl Reset for $T {
            fn reset(&mut self) {
                self.s.reset();
            }
        }

        impl HashMarker for $T {}

        impl fmt::Debug for $T {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str(concat!(stringify!($T), " { .. }"))
            }
        }
    };
}

macro_rules! define_fixed {
    ($T:ident, $M:ident, $name:literal, $index:literal, $rate:ident, $digest:ident) => {
        #[doc = concat!("A ", $name, " hash in progress (fixed output). Cloning it clones the hash.")]
        #[derive(Clone)]
        pub struct $T {
            s: Sponge,
        }

        sponge_methods!($T, $name, $index);

        impl $T {
            /// The hash of a saved state ([`Self::export`]) of this instance.
            pub fn import(saved: &[u8]) -> Result<Self, Error> {
                Ok($T { s: Sponge::import($index, saved)?.0 })
            }
            /// The digest of every message, computed together (several at once on kernels
            /// that have a multi-message form).
            pub fn hash_many<M: AsRef<[u8]>>(messages: &[M]) -> Result<Vec<Output<Self>>, Error> {
                let mut out = vec![Output::<Self>::default(); messages.len()];
                Sponge::hash_many($index, messages, &mut out, <$digest as Unsigned>::USIZE)?;
                Ok(out)
            }
        }

        impl OutputSizeUser for $T {
            type OutputSize = $digest;
        }

        impl BlockSizeUser for $T {
            type BlockSize = $rate;
        }

        impl FixedOutput for $T {
            fn finalize_into(mut self, out: &mut Output<Self>) {
                if let Err(e) = self.s.final_into(out) {
                    panic!("{} refused the final: {e}", $name);
                }
            }
        }

        impl FixedOutputReset for $T {
            fn finalize_into_reset(&mut self, out: &mut Output<Self>) {
                if let Err(e) = self.s.final_into(out) {
                    panic!("{} refused the final: {e}", $name);
                }
                self.s.reset();
            }
        }

        define_hmac!($M, $T, $name, $index, $rate, $digest);
    };
}

macro_rules! define_hmac {
    ($M:ident, $T:ident, $name:literal, $index:literal, $rate:ident, $digest:ident) => {
        #[doc = concat!("HMAC-", $name, ": the family's HMAC with the rate as the block (a key longer")]
        #[doc = "than the block is replaced by its whole digest). Use it through [`digest::Mac`]."]
        #[doc = "The key's hashes are wiped when it is dropped."]
        #[derive(Clone)]
        pub struct $M {
            m: Words,
        }

        impl $M {
            fn with_key(key: &[u8]) -> Self {
                let mut m = Words::new(unsafe { ffi::crypthash_hmac_hasher_size() });
                let rc = unsafe { ffi::crypthash_hmac_init(m.mut_ptr(), $index, key.as_ptr().cast(), key.len()) };
                assert_eq!(rc, 0, "libcrypthash refused HMAC-{}", $name);
                $M { m }
            }
            fn final_into(&mut self, out: &mut [u8]) {
                let rc = unsafe { ffi::crypthash_hmac_final(self.m.mut_ptr(), out.as_mut_ptr(), out.len()) };
                assert_eq!(rc, 0, "libcrypthash refused the MAC's final");
            }
        }

        impl KeySizeUser for $M {
            type KeySize = $rate;
        }

        impl KeyInit for $M {
            fn new(key: &Key<Self>) -> Self {
                Self::with_key(key)
            }
            /// Takes a key of any length.
            fn new_from_slice(key: &[u8]) -> Result<Self, InvalidLength> {
                Ok(Self::with_key(key))
            }
        }

        impl Update for $M {
            fn update(&mut self, data: &[u8]) {
                let rc = unsafe { ffi::crypthash_hmac_update(self.m.mut_ptr(), data.as_ptr().cast(), data.len()) };
                assert_eq!(rc, 0, "libcrypthash refused a MAC update");
            }
        }

        impl OutputSizeUser for $M {
            type OutputSize = $digest;
        }

        impl FixedOutput for $M {
            fn finalize_into(mut self, out: &mut Output<Self>) {
                self.final_into(out);
            }
        }

        impl FixedOutputReset for $M {
            fn finalize_into_reset(&mut self, out: &mut Output<Self>) {
                self.final_into(out);
                Reset::reset(self);
            }
        }

        impl Reset for $M {
            fn reset(&mut self) {
                let rc = unsafe { ffi::crypthash_hmac_reset(self.m.mut_ptr()) };
                assert_eq!(rc, 0, "libcrypthash refused to reset a MAC");
            }
        }

        impl MacMarker for $M {}

        impl Drop for $M {
            fn drop(&mut self) {
                unsafe { ffi::crypthash_hmac_wipe(self.m.mut_ptr()) };
            }
        }

        impl fmt::Debug for $M {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str(concat!(stringify!($M), " { .. }"))
            }
        }
    };
}

macro_rules! define_xof {
    ($T:ident, $name:literal, $index:literal, $rate:ident) => {
        #[doc = concat!("A ", $name, " hash in progress (extendable output, read through a [`Reader`]).")]
        #[doc = "Cloning it clones the hash."]
        #[derive(Clone)]
        pub struct $T {
            s: Sponge,
        }

        sponge_methods!($T, $name, $index);

        impl $T {
            /// The hash of a saved state ([`Self::export`]) of this instance whose message is
            /// open; one already being read is [`Reader::import`]'s.
            pub fn import(saved: &[u8]) -> Result<Self, Error> {
                match Sponge::import($index, saved)? {
                    (_, SAVED_SQUEEZING) => Err(Error::Squeezing),
                    (s, _) => Ok($T { s }),
                }
            }
            /// The first `out_bytes` output bytes of every message, computed together.
            pub fn hash_many<M: AsRef<[u8]>>(messages: &[M], out_bytes: usize) -> Result<Vec<Vec<u8>>, Error> {
                let mut out = vec![vec![0u8; out_bytes]; messages.len()];
                Sponge::hash_many($index, messages, &mut out, out_bytes)?;
                Ok(out)
            }
        }

        impl BlockSizeUser for $T {
            type BlockSize = $rate;
        }

        impl ExtendableOutput for $T {
            type Reader = Reader<$T>;
            fn finalize_xof(self) -> Reader<$T> {
                Reader { s: self.s, _instance: PhantomData }
            }
        }

        impl ExtendableOutputReset for $T {
            fn finalize_xof_reset(&mut self) -> Reader<$T> {
                let reader = Reader { s: self.s.clone(), _instance: PhantomData };
                self.s.reset();
                reader
            }
        }
    };
}

macro_rules! define_tree {
    ($T:ident, $name:literal, $index:literal, $rate:ident) => {
        #[doc = concat!("A ", $name, " hash in progress (chunks of `crypthash_tree_chunk_size` bytes in a tree, extendable")]
        #[doc = "output read through a [`TreeReader`]). `Default` has no customization string."]
        #[doc = "Cloning it clones the hash."]
        #[derive(Clone)]
        pub struct $T {
            t: Tree,
        }

        impl Instance for $T {
            const NAME: &'static str = $name;
            const INDEX: i32 = $index;
        }

        impl $T {
            /// Starts a hash with the customization string `custom`, which separates uses (at
            /// most 256 bytes, else `CRYPTHASH_ERROR_LENGTH`).
            pub fn new(custom: &[u8]) -> Result<Self, Error> {
                Ok($T { t: Tree::new($index, custom)? })
            }
            /// The hash in progress as libcrypthash's saved tree state.
            pub fn export(&self) -> Result<Vec<u8>, Error> {
                self.t.export()
            }
            /// The hash of a saved tree state of this instance; one already being read is
            /// [`TreeReader::import`]'s.
            pub fn import(saved: &[u8]) -> Result<Self, Error> {
                match Tree::import($index, saved)? {
                    (_, SAVED_SQUEEZING) => Err(Error::Squeezing),
                    (t, _) => Ok($T { t }),
                }
            }
        }

        impl Default for $T {
            fn default() -> Self {
                Self::new(&[]).expect("an empty customization string")
            }
        }

        impl Update for $T {
            fn update(&mut self, data: &[u8]) {
                self.t.update(data);
            }
        }

        impl BlockSizeUser for $T {
            type BlockSize = $rate;
        }

        impl HashMarker for $T {}

        impl ExtendableOutput for $T {
            type Reader = TreeReader<$T>;
            fn finalize_xof(self) -> TreeReader<$T> {
                TreeReader { t: self.t, _instance: PhantomData }
            }
        }

        impl fmt::Debug for $T {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str(concat!(stringify!($T), " { .. }"))
            }
        }
    };
}

for_each_instance!(define_fixed, define_xof, define_tree);
