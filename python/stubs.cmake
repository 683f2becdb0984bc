# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# cmake -DOUTPUT=<file> -P python/stubs.cmake
# The module's type stubs: crypthash.pyi.in with a constructor line per instance of the list,
# returning Hash for fixed output and HashXOF for extendable output, and one per tree instance
# (the T(...) lines of CRYPTHASH_TREE_LIST) returning HashTree. The CMake build and setup.py both
# make them with this script.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/CryptHashInstanceList.cmake)
get_property(names GLOBAL PROPERTY CRYPTHASH_INSTANCE_NAMES)
set(CONSTRUCTORS "")
foreach(name IN LISTS names)
  get_property(mode GLOBAL PROPERTY CRYPTHASH_INSTANCE_${name})
  set(type Hash)
  if(mode STREQUAL "extendable")
    set(type HashXOF)
  endif()
  string(APPEND CONSTRUCTORS
         "def ${name}(data: ReadableBuffer = b\"\", *, usedforsecurity: bool = True) -> ${type}: ...\n")
endforeach()
string(REGEX MATCHALL "\n[ \t]*T\\(([a-z0-9_]+)," tree_lines "${crypthash_instances_text}")
if(NOT tree_lines)
  message(FATAL_ERROR "${CRYPTHASH_INSTANCES_HEADER}: no tree instance found")
endif()
foreach(line IN LISTS tree_lines)
  string(REGEX REPLACE "^\n[ \t]*T\\(([a-z0-9_]+),$" "\\1" name "${line}")
  string(APPEND CONSTRUCTORS
         "def ${name}(data: ReadableBuffer = b\"\", *, custom: ReadableBuffer = b\"\", "
         "threads: Optional[int] = 1, usedforsecurity: bool = True) -> HashTree: ...\n")
endforeach()
string(REGEX REPLACE "\n$" "" CONSTRUCTORS "${CONSTRUCTORS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/crypthash.pyi.in ${OUTPUT} @ONLY)
