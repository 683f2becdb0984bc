# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# cmake -DPAGE=<libcrypthash.3> -DMAP=<libcrypthash.map> -P man_page_test.cmake
# Fails unless the page describes every name the library exports (a ".B name" or ".BR name ()"
# line outside the generated synopsis), and man formats it without a warning.
cmake_minimum_required(VERSION 3.25)  # the policies of the build: no @VAR@ in strings
file(READ ${MAP} map)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" map "${map}")
string(REGEX MATCHALL "crypthash_[a-z0-9_]+" names "${map}")
list(REMOVE_DUPLICATES names)
if(NOT names)
  message(FATAL_ERROR "${MAP}: no names read")
endif()
file(STRINGS ${PAGE} lines REGEX "^\\.BR? ")
set(missing "")
foreach(name IN LISTS names)
  if(NOT lines MATCHES "(^|;)\\.BR? ${name}( |$|;)")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} does not describe: ${missing} (add them to libcrypthash/libcrypthash.3.in)")
endif()
list(LENGTH names count)
message(STATUS "the page describes all ${count} exported names")

find_program(MAN man)
if(NOT MAN)
  message(STATUS "man is not installed: the page's formatting is not checked")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
                        ${MAN} --warnings -E UTF-8 -l ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "CRYPTHASH_ERROR_MISMATCH")
  message(FATAL_ERROR "man --warnings -l ${PAGE}: status ${rc}\n${warnings}")
endif()
