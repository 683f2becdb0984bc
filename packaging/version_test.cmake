# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# cmake -DSOURCE=<top folder> -DVERSION=<project version> -DTOOL=<crypthash>
#       [-DNPM_PACKAGE=<staged package.json>] -P version_test.cmake
# The one version number reaches everything that carries one: the header's macros, the newest
# version node of the export list (CRYPTHASH_<major>.<minor>, where this release's calls are),
# the newest entry of CHANGELOG.md, the tool's --version, the Rust crate and the npm package.
cmake_minimum_required(VERSION 3.25)  # the policies of the build: no @VAR@ in strings
set(errors "")
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "the version is MAJOR.MINOR.PATCH, not ${VERSION}")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})

file(STRINGS ${SOURCE}/include/libcrypthash.h string REGEX "^#define CRYPTHASH_VERSION_STRING ")
if(NOT string STREQUAL "#define CRYPTHASH_VERSION_STRING \"${VERSION}\"")
  list(APPEND errors "include/libcrypthash.h: ${string}")
endif()

file(READ ${SOURCE}/libcrypthash/libcrypthash.map map)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" map "${map}")
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_.]+[ \t]*{" nodes "${map}")
list(POP_BACK nodes newest)
string(REGEX REPLACE "[\n \t{]" "" newest "${newest}")
if(NOT newest STREQUAL "CRYPTHASH_${major}.${minor}")
  list(APPEND errors "libcrypthash/libcrypthash.map: the newest version node is ${newest}, not CRYPTHASH_${major}.${minor} (the node of the calls new in ${major}.${minor})")
endif()

file(STRINGS ${SOURCE}/CHANGELOG.md entries REGEX "^## ")
list(GET entries 0 entry)
if(NOT entry MATCHES "^## ${VERSION} \\([0-9-]+\\)$")
  list(APPEND errors "CHANGELOG.md: the newest entry is '${entry}', not '## ${VERSION} (YYYY-MM-DD)'")
endif()

execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE tool OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT tool STREQUAL "crypthash ${VERSION} (libcrypthash ${VERSION})")
  list(APPEND errors "crypthash --version: ${tool}")
endif()

# The Rust crate's manifest must carry the number itself (cargo reads nothing else).
if(EXISTS ${SOURCE}/rust/Cargo.toml)
  file(STRINGS ${SOURCE}/rust/Cargo.toml crate REGEX "^version = ")
  if(NOT crate STREQUAL "version = \"${VERSION}\"")
    list(APPEND errors "rust/Cargo.toml: ${crate}")
  endif()
endif()

if(NPM_PACKAGE)
  file(READ ${NPM_PACKAGE} json)
  string(JSON npm GET "${json}" version)
  if(NOT npm STREQUAL VERSION)
    list(APPEND errors "${NPM_PACKAGE}: version ${npm}")
  endif()
endif()

if(errors)
  list(JOIN errors "\n" errors)
  message(FATAL_ERROR "not version ${VERSION}:\n${errors}")
endif()
