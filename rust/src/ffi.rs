// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! The C API of libcrypthash as declared in `libcrypthash.h`, for callers that need a call the
//! safe types do not offer. Hashers are passed as untyped pointers to storage of
//! `crypthash_hasher_size()` (`crypthash_hmac_hasher_size()`, or the tree hasher's size) bytes
//! aligned as `u64`; instances are the values of the C enum.
#![allow(missing_docs)]

use std::os::raw::{c_char, c_int, c_void};

extern "C" {
    pub fn crypthash_init(h: *mut c_void, instance: c_int) -> c_int;
    pub fn crypthash_update(h: *mut c_void, data: *const c_void, bytes: usize) -> c_int;
    pub fn crypthash_update_bits(h: *mut c_void, data: *const c_void, bits: u64) -> c_int;
    pub fn crypthash_final(h: *mut c_void, digest: *mut u8, bytes: usize) -> c_int;
    pub fn crypthash_squeeze(h: *mut c_void, out: *mut u8, bytes: usize) -> c_int;
    pub fn crypthash_reset(h: *mut c_void) -> c_int;
    pub fn crypthash_hash(instance: c_int, data: *const c_void, databitlen: u64, out: *mut u8,
                          outbits: u64) -> c_int;
    pub fn crypthash_hash_many(instance: c_int, count: usize, data: *const *const c_void,
                               databitlen: *const u64, out: *const *mut u8, outbits: u64) -> c_int;

    pub fn crypthash_instance_by_name(name: *const c_char) -> c_int;
    pub fn crypthash_instance_name(instance: c_int) -> *const c_char;
    pub fn crypthash_digest_size(instance: c_int) -> usize;
    pub fn crypthash_block_size(instance: c_int) -> usize;
    pub fn crypthash_kernel() -> *const c_char;
    pub fn crypthash_kernels() -> *const *const c_char;
    pub fn crypthash_kernel_supported(name: *const c_char) -> c_int;
    pub fn crypthash_use_kernel(name: *const c_char) -> c_int;
    pub fn crypthash_version() -> *const c_char;
    pub fn crypthash_strerror(code: c_int) -> *const c_char;

    pub fn crypthash_hmac_init(m: *mut c_void, instance: c_int, key: *const c_void,
                               keybytes: usize) -> c_int;
    pub fn crypthash_hmac_update(m: *mut c_void, data: *const c_void, bytes: usize) -> c_int;
    pub fn crypthash_hmac_final(m: *mut c_void, mac: *mut u8, bytes: usize) -> c_int;
    pub fn crypthash_hmac_verify(m: *mut c_void, expected: *const u8, bytes: usize) -> c_int;
    pub fn crypthash_hmac_reset(m: *mut c_void) -> c_int;
    pub fn crypthash_hmac_wipe(m: *mut c_void) -> c_int;
    pub fn crypthash_hmac(instance: c_int, key: *const c_void, keybytes: usize,
                          data: *const c_void, databytes: usize, mac: *mut u8,
                          macbytes: usize) -> c_int;

    pub fn crypthash_export(h: *const c_void, buf: *mut u8, size: usize) -> c_int;
    pub fn crypthash_import(h: *mut c_void, buf: *const u8, size: usize) -> c_int;

    pub fn crypthash_hasher_size() -> usize;
    pub fn crypthash_hmac_hasher_size() -> usize;
    pub fn crypthash_export_size() -> usize;
    pub fn crypthash_error_name(code: c_int) -> *const c_char;
    pub fn crypthash_extendable(instance: c_int) -> c_int;
    pub fn crypthash_default_output_size(instance: c_int) -> usize;
    pub fn crypthash_saved_info(buf: *const u8, size: usize, instance: *mut c_int,
                                phase: *mut c_int) -> c_int;

    pub fn crypthash_tree_chunk_size(instance: c_int) -> usize;
    pub fn crypthash_tree_hasher_size() -> usize;
    pub fn crypthash_tree_export_size() -> usize;
    pub fn crypthash_tree_init(t: *mut c_void, instance: c_int, custom: *const c_void,
                               bytes: usize) -> c_int;
    pub fn crypthash_tree_update(t: *mut c_void, data: *const c_void, bytes: usize) -> c_int;
    pub fn crypthash_tree_update_cvs(t: *mut c_void, cvs: *const u8, count: usize) -> c_int;
    pub fn crypthash_tree_squeeze(t: *mut c_void, out: *mut u8, bytes: usize) -> c_int;
    pub fn crypthash_tree_final(t: *mut c_void, out: *mut u8, bytes: usize) -> c_int;
    pub fn crypthash_tree_chunks(instance: c_int, data: *const c_void, count: usize,
                                 cvs: *mut u8) -> c_int;
    pub fn crypthash_tree_export(t: *const c_void, buf: *mut u8, size: usize) -> c_int;
    pub fn crypthash_tree_import(t: *mut c_void, buf: *const u8, size: usize) -> c_int;
}
