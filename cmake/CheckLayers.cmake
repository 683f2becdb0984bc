# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# The layers include downwards only. Every C and C++ file of the tree belongs to the most specific
# folder of the table below that holds it, and may include files of the folders (or single files)
# that the folder's line names, and nothing else: no kernel or definition file includes the mode,
# a form or anything above them, the library and the forms stand on the sponge and below, and a
# binding sees the public headers only. A folder without a line (a new binding) gets the
# bindings' rule: itself and include/.
#
# An include resolves against the including file's folder, then against include/ (the public
# headers, on the include path of the library's users), then against the build's generated
# headers, which belong to the folder that includes them.
cmake_minimum_required(VERSION 3.25)

# The definition and the processor facts. The one exception below the library is the instance
# list, include/crypthash_instances.h: plain data that the public C header shares with the
# definitions, and that includes nothing.
set(allowed_definition   definition platform include/crypthash_instances.h)
set(allowed_platform     platform)
set(allowed_kernels      kernels definition platform)
set(allowed_sponge       sponge kernels definition platform)
# The public headers, and what stands on the sponge: the one-instance forms and libcrypthash.
set(allowed_include      include)
set(allowed_forms        forms sponge kernels definition platform include)
set(allowed_libcrypthash libcrypthash sponge kernels definition platform include)
# The product table and the test vectors' reader.
set(allowed_product      product definition platform)
# The tool and the benchmarks, as they stand.
set(allowed_tools        tools include product definition platform)
set(allowed_bench        bench include libcrypthash sponge kernels product definition platform)
# The suites: libcrypthash's beside it, and the shared ones, which reach every layer they test.
set(allowed_libcrypthash/tests libcrypthash sponge kernels definition platform include product tests)
set(allowed_tests        tests bench forms libcrypthash sponge kernels include product definition platform)
# The bindings: the public headers only; their suites read the test vectors as well.
set(allowed_python       python include)
set(allowed_node         node include)
set(allowed_openssl      openssl include)
set(allowed_openssl/tests openssl include product/test_vectors.h)
set(folders definition platform kernels sponge include forms libcrypthash product tools bench
            libcrypthash/tests tests python node openssl openssl/tests)

# Headers that the build writes into generated/ and puts on the include path of the units that
# include them.
set(generated libcrypthash_kernels.inc crypthash_libraries.inc crypthash_test_libraries.inc
              crypthash_programs.inc crypthash_test_vectors.h)

# The layer of a file (relative to the tree): the longest folder of the table that holds it, or
# its top folder with the bindings' rule.
function(layer_of file out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${file}" 0 ${n} head)
    string(LENGTH "${best}" best_n)
    if(head STREQUAL "${folder}/" AND n GREATER best_n)
      set(best ${folder})
    endif()
  endforeach()
  if(best STREQUAL "")
    string(REGEX REPLACE "/.*" "" best "${file}")
    if(NOT DEFINED allowed_${best})
      set(allowed_${best} ${best} include PARENT_SCOPE)
    endif()
  endif()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

set(failures 0)
set(checked 0)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp
     ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.inc)
foreach(from IN LISTS files)
  # Build trees, hidden folders and the Python build's copies (as .gitignore has them), and files
  # at the top, which belong to no layer.
  if(from MATCHES "^(build[^/]*|out|python/build|\\.[^/]*)/" OR NOT from MATCHES "/")
    continue()
  endif()
  layer_of(${from} layer)
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${from} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(dir ${SOURCE_DIR}/${from} DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    get_filename_component(target ${name} ABSOLUTE BASE_DIR ${dir})
    if(EXISTS ${target})
      file(RELATIVE_PATH target ${SOURCE_DIR} ${target})
    elseif(EXISTS ${SOURCE_DIR}/include/${name})
      set(target include/${name})
    elseif(name IN_LIST generated)
      continue()
    else()
      message(SEND_ERROR "${from} includes ${name}, which is neither in the tree nor generated")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    set(allowed ${allowed_${layer}})
    set(ok FALSE)
    foreach(entry IN LISTS allowed)
      string(LENGTH "${entry}/" n)
      string(SUBSTRING "${target}" 0 ${n} head)
      if(target STREQUAL entry OR head STREQUAL "${entry}/")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      message(SEND_ERROR "${from} includes ${target}: ${layer}/ may include only ${allowed}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
file(STRINGS ${SOURCE_DIR}/include/crypthash_instances.h lines REGEX "^[ \t]*#[ \t]*include")
if(lines)
  message(SEND_ERROR "include/crypthash_instances.h includes ${lines}: the instance list includes nothing")
  math(EXPR failures "${failures} + 1")
endif()
if(checked LESS 100)
  message(SEND_ERROR "only ${checked} source files found under ${SOURCE_DIR}")
  math(EXPR failures "${failures} + 1")
endif()
if(failures EQUAL 0)
  message(STATUS "every include of the ${checked} source files points down")
endif()
