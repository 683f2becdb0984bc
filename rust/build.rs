// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

//! Links libcrypthash and writes the crate's per-instance lines from the library's own headers.
//!
//! The library and its headers come from CRYPTHASH_LIB_DIR and CRYPTHASH_INCLUDE_DIR when set (the
//! in-tree build's tests set them), else from pkg-config's `crypthash` package.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

fn pkg_config(args: &[&str]) -> Option<String> {
    let out = Command::new("pkg-config").args(args).arg("crypthash").output().ok()?;
    if !out.status.success() {
        return None;
    }
    Some(String::from_utf8(out.stdout).ok()?.trim().to_string())
}

fn from_env(name: &str) -> Option<String> {
    println!("cargo:rerun-if-env-changed={name}");
    env::var(name).ok().filter(|v| !v.is_empty())
}

/// The arguments of every `MACRO(...)` line of the header's lists, in their order.
fn list_lines(text: &str, macro_name: &str) -> Vec<Vec<String>> {
    let open = format!("{macro_name}(");
    text.lines()
        .map(str::trim_start)
        .filter(|line| line.starts_with(&open))
        .map(|line| {
            let end = line.find(')').expect("a list line ends its arguments on the line");
            line[open.len()..end].split(',').map(|a| a.trim().to_string()).collect()
        })
        .collect()
}

/// The value of an enumerator written `NAME = value` in the header.
fn enumerator(text: &str, name: &str) -> String {
    let at = text.find(&format!("{name} = ")).unwrap_or_else(|| panic!("libcrypthash.h has no {name}"));
    text[at + name.len() + 3..].chars().take_while(char::is_ascii_digit).collect()
}

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let include = from_env("CRYPTHASH_INCLUDE_DIR")
        .or_else(|| pkg_config(&["--variable=includedir"]))
        .expect("libcrypthash not found: install libcrypthash-dev (pkg-config crypthash) or set CRYPTHASH_LIB_DIR and CRYPTHASH_INCLUDE_DIR");
    match from_env("CRYPTHASH_LIB_DIR") {
        Some(dir) => {
            println!("cargo:rustc-link-search=native={dir}");
            // The tests and examples of an uninstalled library find it where it was built.
            println!("cargo:rustc-link-arg=-Wl,-rpath,{dir}");
        }
        None => {
            for flag in pkg_config(&["--libs-only-L"]).unwrap_or_default().split_whitespace() {
                if let Some(dir) = flag.strip_prefix("-L") {
                    println!("cargo:rustc-link-search=native={dir}");
                }
            }
        }
    }
    println!("cargo:rustc-link-lib=dylib=crypthash");

    let include = Path::new(&include);
    let instances_h = include.join("crypthash_instances.h");
    let library_h = include.join("libcrypthash.h");
    println!("cargo:rerun-if-changed={}", instances_h.display());
    println!("cargo:rerun-if-changed={}", library_h.display());
    let instances = fs::read_to_string(&instances_h).expect("crypthash_instances.h beside libcrypthash.h");
    let library = fs::read_to_string(&library_h).expect("libcrypthash.h");

    // One macro call per instance, numbered as the C enum numbers them: the sponge instances of
    // CRYPTHASH_INSTANCE_LIST, then the tree instances of CRYPTHASH_TREE_LIST.
    let mut calls = String::new();
    let sponges = list_lines(&instances, "X");
    for (index, a) in sponges.iter().enumerate() {
        let (name, ty, mode, rate, digest) = match &a[..] {
            [name, _, ty, mode, rate, digest, _] => (name, ty, mode, rate, digest),
            _ => panic!("an instance line of 7 fields: {a:?}"),
        };
        if mode == "extendable" {
            writeln!(calls, "        $xof!({ty}, \"{name}\", {index}, U{rate});").unwrap();
        } else {
            writeln!(calls, "        $fixed!({ty}, Hmac{ty}, \"{name}\", {index}, U{rate}, U{digest});").unwrap();
        }
    }
    for (i, a) in list_lines(&instances, "T").iter().enumerate() {
        let (name, ty, sponge) = match &a[..] {
            [name, _, ty, sponge] => (name, ty, sponge),
            _ => panic!("a tree line of 4 fields: {a:?}"),
        };
        let rate = sponges.iter().find(|s| &s[0] == sponge).map(|s| s[4].clone())
            .unwrap_or_else(|| panic!("{name} runs on an instance the list lacks: {sponge}"));
        writeln!(calls, "        $tree!({ty}, \"{name}\", {}, U{rate});", sponges.len() + i).unwrap();
    }
    assert!(!sponges.is_empty(), "no instance read from {}", instances_h.display());

    let out = format!(
        "/// Calls `$fixed!(Type, HmacType, name, index, Rate, Digest)`, `$xof!(Type, name, index, Rate)`\n\
         /// and `$tree!(Type, name, index, Rate)` once per instance of libcrypthash's list, with\n\
         /// the rate and digest bytes as typenum constants.\n\
         #[macro_export]\n\
         macro_rules! for_each_instance {{\n    ($fixed:ident, $xof:ident, $tree:ident) => {{\n{calls}    }};\n}}\n\n\
         /// The phase byte of a saved state of extendable output being read.\n\
         pub(crate) const SAVED_SQUEEZING: i32 = {};\n",
        enumerator(&library, "CRYPTHASH_SAVED_SQUEEZING"),
    );
    let path = PathBuf::from(env::var("OUT_DIR").unwrap()).join("instances.rs");
    fs::write(path, out).unwrap();
}
