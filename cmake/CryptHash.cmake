# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Build helpers: one call per deliverable, so the top-level CMakeLists.txt reads like the
# table of libraries and programs.

# The target's architecture: x86-64 builds every form; another architecture builds the PORTABLE
# forms (plain C++) and libcrypthash with that architecture's kernels, and leaves the rest out.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CRYPTHASH_ARCH x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(CRYPTHASH_ARCH aarch64)
else()
  message(FATAL_ERROR "crypthash builds for x86-64 and aarch64, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()
if(CRYPTHASH_ARCH STREQUAL "x86_64")
  set(CRYPTHASH_X86 ON)
else()
  set(CRYPTHASH_X86 OFF)
endif()

# Compiler flags of each processor level, by architecture. No code tests the CPU at run time: a
# library needs the level it is built for. The first level of each list is the architecture's
# baseline; the order and the names are those of platform/cpu_features_<arch>.h. Every table is
# kept whatever the build's architecture: the Node.js package's build file serves x86-64 and
# aarch64 (node/CMakeLists.txt), and the WebAssembly modules are wasm32 (node/wasm/).
set(CRYPTHASH_LEVELS_wasm32 wasm32 wasm_simd128)
set(CRYPTHASH_LEVEL_FLAGS_wasm32       "")
set(CRYPTHASH_LEVEL_FLAGS_wasm_simd128 -msimd128)
set(CRYPTHASH_LEVELS_aarch64 armv8 armv8_sha3)
set(CRYPTHASH_LEVEL_FLAGS_armv8      -march=armv8-a)
set(CRYPTHASH_LEVEL_FLAGS_armv8_sha3 -march=armv8.2-a+sha3)
set(CRYPTHASH_LEVELS_x86_64 sse2 avx avx2 avx512 avx512bw vbmi2)
set(CRYPTHASH_LEVEL_FLAGS_sse2   -march=x86-64 -mtune=generic)
set(CRYPTHASH_LEVEL_FLAGS_avx    -march=x86-64 -mtune=generic -mavx)
set(CRYPTHASH_LEVEL_FLAGS_avx2   -march=x86-64 -mtune=generic -mavx2)
set(CRYPTHASH_LEVEL_FLAGS_avx512 -march=x86-64 -mtune=generic -mavx2 -mavx512f -mavx512vl)
# AVX-512F/VL/BW/DQ without VBMI2: every AVX-512 server since Skylake-SP runs it.
set(CRYPTHASH_LEVEL_FLAGS_avx512bw -march=x86-64 -mtune=generic -mavx2 -mavx512f -mavx512vl
                                   -mavx512bw -mavx512dq)
set(CRYPTHASH_LEVEL_FLAGS_vbmi2  -march=x86-64 -mtune=generic -mavx2 -mavx512f -mavx512vl
                                 -mavx512bw -mavx512dq -mavx512vbmi2)
# This build's levels: CRYPTHASH_ISA_<level>, and CRYPTHASH_BASE_ISA the baseline.
list(GET CRYPTHASH_LEVELS_${CRYPTHASH_ARCH} 0 CRYPTHASH_BASE_ISA)
foreach(level IN LISTS CRYPTHASH_LEVELS_${CRYPTHASH_ARCH})
  set(CRYPTHASH_ISA_${level} ${CRYPTHASH_LEVEL_FLAGS_${level}})
endforeach()

set(CRYPTHASH_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
set(CRYPTHASH_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
# Installed, the one-instance libraries lie in a folder of their own below the library folder,
# out of the linker's search path: the tool opens them by path (tools/CMakeLists.txt), and a
# program that links one finds it through the CMake package. The speed-test programs lie in a
# private folder, not in bin/.
set(CRYPTHASH_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/crypthash)
set(CRYPTHASH_INSTALL_BENCHDIR lib/crypthash/bench)
set(CRYPTHASH_ALL_LIBRARIES "" CACHE INTERNAL "")

# C++ without exceptions or RTTI, so nothing needs libstdc++ or libgcc_s.
set(CRYPTHASH_CXX_OPTIONS -fno-exceptions -fno-rtti -Wall -Wextra)

# Sanitizer builds (the sanitize and tsan presets): every target is instrumented, and any report
# aborts. A library linked with -nostdlib has no runtime to report to and is built without.
set(CRYPTHASH_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined, or thread")
if(CRYPTHASH_SANITIZE)
  list(JOIN CRYPTHASH_SANITIZE "," sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${sanitizers})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The function-type check needs C++ type information (libstdc++) in every library, and the
    # C entry points are called through plain C function pointers anyway.
    add_compile_options(-fno-sanitize=function)
  endif()
  # The AddressSanitizer runtime, which the uninstrumented interpreters (python3, node) get
  # preloaded to test instrumented modules.
  if("address" IN_LIST CRYPTHASH_SANITIZE)
    if(CMAKE_C_COMPILER_ID MATCHES "Clang")
      set(asan_runtime libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
    else()
      set(asan_runtime libasan.so)
    endif()
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=${asan_runtime}
                    OUTPUT_VARIABLE CRYPTHASH_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()

# Hardening. Everything linked gets read-only relocations, bound at load (no code changes). The
# speed-test programs also get glibc's checked string and I/O calls in optimized builds (unless
# the user's flags set _FORTIFY_SOURCE), and the tool those and a stack protector. The libraries
# get neither, nor do the programs' kernels get a stack protector: a library's imports are part of
# its contract (forms/README.md), and the kernels' code stays as written (packaging/README.md).
set(CRYPTHASH_HARDENED_LINK_OPTIONS -Wl,-z,relro -Wl,-z,now)
set(CRYPTHASH_FORTIFY_OPTIONS "")
if(NOT CRYPTHASH_SANITIZE AND NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELEASE}"
                                   MATCHES "_FORTIFY_SOURCE")
  set(CRYPTHASH_FORTIFY_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
endif()
set(CRYPTHASH_TOOL_HARDENING_OPTIONS ${CRYPTHASH_FORTIFY_OPTIONS} -fstack-protector-strong)

# The instances, read from their one list (include/crypthash_instances.h): a library's contract
# depends on whether its instance has fixed or extendable output, and the name of its driver on
# whether the instance feeds forward.
include(${CMAKE_CURRENT_LIST_DIR}/CryptHashInstanceList.cmake)

# crypthash_form(<form> [PREFERENCE <n>] [PORTABLE] [HEAP_COPY] [SELF_CONTAINED] [TEST_ONLY]
#                [IMPORTS <routine>...]
#                [FIXED <accepts> [REFUSAL] EXPORTS <symbol>...]
#                [EXTENDABLE <accepts> [REFUSAL] EXPORTS <symbol>...])
# Declares what every library of <form> promises; crypthash_library() reads it, and the
# generated library lists carry it to the code (tests, fuzzer, tool, benchmark matrix).
#   PREFERENCE      the form's place in the tool's default choice, 1 first; a form without one
#                   is used only when asked for by name
#   PORTABLE        plain C++ that builds for any architecture; on one other than x86-64 its
#                   libraries are built for that architecture's baseline level whatever their
#                   ISA, and the libraries of the other forms are left out
#   HEAP_COPY       the message is copied into a padded block on the heap (calloc, memcpy, free)
#   SELF_CONTAINED  built freestanding and linked with -nostdlib: no runtime library, no NEEDED
#                   entry, no undefined symbol; the compiler is kept from turning copy or clear
#                   loops into memcpy or memset calls, which would then fail to link
#   TEST_ONLY       its libraries are built for the tests but are not deliverables
#   IMPORTS         C library routines its code may call beyond those the contract implies (the
#                   padded copy's, and puts for the refusal line)
#   FIXED, EXTENDABLE  its libraries of fixed-output and of extendable-output instances: the
#                   hashbitlen values CryptHash accepts (digest_bytes: every value whose
#                   hashbitlen / 8 is the digest length in bytes; exact_bits: 8 x the digest bytes
#                   only; any_length: everything, zero or less writing nothing with result 0;
#                   positive_length: 1 and above, zero or less giving result 1), REFUSAL if a
#                   refused length prints the refusal line, and the exported symbols, where
#                   <driver> stands for the instance's driver (hash_Fsponge for feed-forward
#                   instances, hash_sponge for the others)
function(crypthash_form form)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PORTABLE;HEAP_COPY;SELF_CONTAINED;TEST_ONLY" "PREFERENCE"
                        "IMPORTS;FIXED;EXTENDABLE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "crypthash_form(${form}): unexpected '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT arg_FIXED AND NOT arg_EXTENDABLE)
    message(FATAL_ERROR "crypthash_form(${form}): no FIXED or EXTENDABLE contract")
  endif()
  if(arg_SELF_CONTAINED AND (arg_HEAP_COPY OR arg_IMPORTS OR "REFUSAL" IN_LIST arg_FIXED OR
                             "REFUSAL" IN_LIST arg_EXTENDABLE))
    message(FATAL_ERROR "crypthash_form(${form}): a SELF_CONTAINED form calls no C library routine")
  endif()
  get_property(forms GLOBAL PROPERTY CRYPTHASH_FORMS)
  if(form IN_LIST forms)
    message(FATAL_ERROR "crypthash_form(${form}): declared twice")
  endif()
  set_property(GLOBAL APPEND PROPERTY CRYPTHASH_FORMS ${form})
  set(prefix CRYPTHASH_FORM_${form})
  if(NOT DEFINED arg_PREFERENCE)
    set(arg_PREFERENCE 0)
  elseif(NOT arg_PREFERENCE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "crypthash_form(${form}): PREFERENCE must be 1 or more")
  endif()
  foreach(flag PORTABLE HEAP_COPY SELF_CONTAINED TEST_ONLY)
    if(arg_${flag})
      set_property(GLOBAL PROPERTY ${prefix}_${flag} true)
    else()
      set_property(GLOBAL PROPERTY ${prefix}_${flag} false)
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ${prefix}_PREFERENCE ${arg_PREFERENCE})
  set_property(GLOBAL PROPERTY ${prefix}_IMPORTS ${arg_IMPORTS})
  foreach(output FIXED EXTENDABLE)
    if(NOT arg_${output})
      continue()
    endif()
    cmake_parse_arguments(contract "REFUSAL" "" "EXPORTS" ${arg_${output}})
    if(output STREQUAL "FIXED")
      set(kinds digest_bytes exact_bits)
    else()
      set(kinds any_length positive_length)
    endif()
    list(LENGTH contract_UNPARSED_ARGUMENTS count)
    if(NOT count EQUAL 1 OR NOT contract_UNPARSED_ARGUMENTS IN_LIST kinds)
      list(JOIN kinds " or " kinds)
      message(FATAL_ERROR "crypthash_form(${form}): ${output} takes ${kinds}, then [REFUSAL] "
                          "and EXPORTS, not '${contract_UNPARSED_ARGUMENTS}'")
    endif()
    if(NOT "CryptHash" IN_LIST contract_EXPORTS)
      message(FATAL_ERROR "crypthash_form(${form}): ${output} EXPORTS must name CryptHash")
    endif()
    set_property(GLOBAL PROPERTY ${prefix}_${output}_ACCEPTS ${contract_UNPARSED_ARGUMENTS})
    set_property(GLOBAL PROPERTY ${prefix}_${output}_EXPORTS ${contract_EXPORTS})
    if(contract_REFUSAL)
      set_property(GLOBAL PROPERTY ${prefix}_${output}_REFUSAL true)
    else()
      set_property(GLOBAL PROPERTY ${prefix}_${output}_REFUSAL false)
    endif()
  endforeach()
endfunction()

# crypthash_contract_definitions(<target> <form> <instance>)
# Hands the code of <target> the contract of <form> for <instance>'s kind of output:
# CRYPTHASH_ACCEPTS (digest_bytes, exact_bits, any_length or positive_length, the accepted
# hashbitlen values, read by sponge/contract.h) and CRYPTHASH_PRINTS_REFUSAL (1 when a refused
# length prints the refusal line, else 0).
function(crypthash_contract_definitions target form instance)
  get_property(mode GLOBAL PROPERTY CRYPTHASH_INSTANCE_${instance})
  set(output FIXED)
  if(mode STREQUAL "extendable")
    set(output EXTENDABLE)
  endif()
  get_property(accepts GLOBAL PROPERTY CRYPTHASH_FORM_${form}_${output}_ACCEPTS)
  get_property(refusal GLOBAL PROPERTY CRYPTHASH_FORM_${form}_${output}_REFUSAL)
  if(NOT accepts)
    string(TOLOWER ${output} kind)
    message(FATAL_ERROR "${target}: form '${form}' has no contract for ${kind} output")
  endif()
  set(prints 0)
  if(refusal)
    set(prints 1)
  endif()
  target_compile_definitions(${target} PRIVATE CRYPTHASH_ACCEPTS=${accepts}
                             CRYPTHASH_PRINTS_REFUSAL=${prints})
endfunction()

# crypthash_library(<instance> <form> <source> ISA <level> [NAME <name>] [EXPORTS <symbol>...]
#                   [TEST_ONLY] [COMPILE_OPTIONS <opt>...] [LINK_OPTIONS <opt>...])
# Builds lib<instance>_<form>.so (lib<name>.so with NAME) from <source> with the instance's
# constants, the level's flags, hidden visibility and a version script that exports exactly the
# symbols of the form's contract for the instance's kind of output (EXPORTS: these instead); it
# needs libc only (a SELF_CONTAINED form: nothing at all). The form must be declared first with
# crypthash_form().
# The driver among the exports (hash_sponge or hash_Fsponge) is passed as CRYPTHASH_DRIVER, the
# fixed 20-round permutation (orvo_perm or orvo_perm20) as CRYPTHASH_PERMUTATION, and the form's
# accepted lengths and refusal line as CRYPTHASH_ACCEPTS and CRYPTHASH_PRINTS_REFUSAL.
# Under CRYPTHASH_SANITIZE a library leaves the sanitizer runtime's symbols to the executable
# that loads it, unless LINK_OPTIONS has -nostdlib (self-contained: built uninstrumented).
# TEST_ONLY libraries (and those of a TEST_ONLY form) are built for the tests but are not
# deliverables.
function(crypthash_library instance form source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "TEST_ONLY" "ISA;NAME" "EXPORTS;COMPILE_OPTIONS;LINK_OPTIONS")
  set(target ${instance}_${form})
  if(arg_NAME)
    set(target ${arg_NAME})
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${target}: unexpected '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  get_property(mode GLOBAL PROPERTY CRYPTHASH_INSTANCE_${instance})
  if(NOT mode)
    message(FATAL_ERROR "${target}: no instance '${instance}' in include/crypthash_instances.h")
  endif()
  get_property(forms GLOBAL PROPERTY CRYPTHASH_FORMS)
  if(NOT form IN_LIST forms)
    message(FATAL_ERROR "${target}: form '${form}' is not declared with crypthash_form()")
  endif()
  if(NOT CRYPTHASH_X86)
    get_property(portable GLOBAL PROPERTY CRYPTHASH_FORM_${form}_PORTABLE)
    if(NOT portable)
      get_property(reported GLOBAL PROPERTY CRYPTHASH_FORMS_LEFT_OUT)
      if(NOT form IN_LIST reported)
        message(STATUS "crypthash: the ${form} form is x86-64 code; its libraries are left out of "
                       "this ${CRYPTHASH_ARCH} build")
        set_property(GLOBAL APPEND PROPERTY CRYPTHASH_FORMS_LEFT_OUT ${form})
      endif()
      return()
    endif()
  endif()
  set(output FIXED)
  set(driver hash_sponge)
  if(mode STREQUAL "extendable")
    set(output EXTENDABLE)
  elseif(mode STREQUAL "feed_forward")
    set(driver hash_Fsponge)
  endif()
  foreach(key PREFERENCE HEAP_COPY SELF_CONTAINED TEST_ONLY IMPORTS ${output}_ACCEPTS
              ${output}_REFUSAL ${output}_EXPORTS)
    get_property(contract_${key} GLOBAL PROPERTY CRYPTHASH_FORM_${form}_${key})
  endforeach()
  if(NOT contract_${output}_ACCEPTS)
    string(TOLOWER ${output} kind)
    message(FATAL_ERROR "${target}: form '${form}' has no contract for ${kind} output")
  endif()
  if(NOT arg_EXPORTS)
    list(TRANSFORM contract_${output}_EXPORTS REPLACE "^<driver>$" ${driver} OUTPUT_VARIABLE arg_EXPORTS)
  endif()
  if(contract_TEST_ONLY)
    set(arg_TEST_ONLY ON)
  endif()
  set(arg_SELF_CONTAINED ${contract_SELF_CONTAINED})
  if(arg_SELF_CONTAINED)
    list(APPEND arg_COMPILE_OPTIONS -ffreestanding -fno-builtin -fno-stack-protector
         $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>)
    list(APPEND arg_LINK_OPTIONS -nostdlib)
  endif()
  if(NOT CRYPTHASH_X86)
    set(arg_ISA ${CRYPTHASH_BASE_ISA})
  endif()
  if(NOT DEFINED CRYPTHASH_ISA_${arg_ISA})
    message(FATAL_ERROR "${target}: unknown processor level '${arg_ISA}'")
  endif()

  set(map ${CMAKE_BINARY_DIR}/exports/lib${target}.map)
  list(JOIN arg_EXPORTS "; " globals)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global: ${globals};\n  local: *;\n};\n")

  add_library(${target} SHARED ${source})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${target}
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${CRYPTHASH_LIBRARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINKER_LANGUAGE C
    LINK_DEPENDS ${map})
  target_compile_definitions(${target} PRIVATE CRYPTHASH_INSTANCE=${instance})
  crypthash_contract_definitions(${target} ${form} ${instance})
  foreach(driver hash_sponge hash_Fsponge)
    if(driver IN_LIST arg_EXPORTS)
      target_compile_definitions(${target} PRIVATE CRYPTHASH_DRIVER=${driver})
    endif()
  endforeach()
  foreach(permutation orvo_perm orvo_perm20)
    if(permutation IN_LIST arg_EXPORTS)
      target_compile_definitions(${target} PRIVATE CRYPTHASH_PERMUTATION=${permutation})
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE ${CRYPTHASH_CXX_OPTIONS} ${CRYPTHASH_ISA_${arg_ISA}}
                         ${arg_COMPILE_OPTIONS})
  set(no_undefined -Wl,--no-undefined)
  if(CRYPTHASH_SANITIZE)
    if("-nostdlib" IN_LIST arg_LINK_OPTIONS)
      target_compile_options(${target} PRIVATE -fno-sanitize=all)
      target_link_options(${target} PRIVATE -fno-sanitize=all)
    else()
      set(no_undefined "")
    endif()
  endif()
  # -Bsymbolic: the library's own calls of its exported driver and permutation are bound inside
  # it at link time, so neither a program that defines the same names nor another library of the
  # family in the global scope can take them over; callers from outside still find every export.
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} ${no_undefined}
                      -Wl,-Bsymbolic -Wl,--as-needed -Wl,-z,noexecstack ${CRYPTHASH_HARDENED_LINK_OPTIONS}
                      ${arg_LINK_OPTIONS})
  # Read by projects that import the installed package (cmake/CryptHashPackage.cmake).
  set_target_properties(${target} PROPERTIES CRYPTHASH_INSTANCE ${instance} CRYPTHASH_FORM ${form}
    CRYPTHASH_LEVEL ${arg_ISA} EXPORT_PROPERTIES "CRYPTHASH_INSTANCE;CRYPTHASH_FORM;CRYPTHASH_LEVEL")
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT arg_TEST_ONLY)
    install(TARGETS ${target} EXPORT crypthashToolTargets
            LIBRARY DESTINATION ${CRYPTHASH_INSTALL_PRIVATE_LIBDIR} COMPONENT crypthash)
  endif()
  set(CRYPTHASH_ALL_LIBRARIES ${CRYPTHASH_ALL_LIBRARIES} ${target} CACHE INTERNAL "")
  list(JOIN arg_EXPORTS " " export_words)
  list(JOIN contract_IMPORTS " " import_words)
  string(TOLOWER ${output} kind)
  string(CONCAT line "CRYPTHASH_LIBRARY(${target}, ${instance}, ${form}, ${arg_ISA}, ${kind}, "
           "${contract_${output}_ACCEPTS}, ${contract_${output}_REFUSAL}, ${contract_HEAP_COPY}, "
           "${contract_SELF_CONTAINED}, ${contract_PREFERENCE}, \"${export_words}\", \"${import_words}\")\n")
  if(arg_TEST_ONLY)
    set_property(GLOBAL APPEND_STRING PROPERTY CRYPTHASH_TEST_LIBRARY_LIST "${line}")
  else()
    set_property(GLOBAL APPEND_STRING PROPERTY CRYPTHASH_LIBRARY_LIST "${line}")
  endif()
endfunction()

# Writes the generated lists of this build into generated/, for the code and the scripts that
# read the product table (tests, fuzzer, command-line tool, benchmark matrix, scripts):
#   crypthash_libraries.inc       the deliverable libraries
#   crypthash_test_libraries.inc  the test-only libraries
#     one CRYPTHASH_LIBRARY(name, instance, form, level, output, accepts, refusal, heap_copy,
#     self_contained, preference, "exports", "imports") line each: output is fixed or
#     extendable, accepts, refusal and exports are the form's contract for that output,
#     heap_copy, self_contained and preference (0: none) the form's, and imports the routines its
#     IMPORTS names
#   crypthash_programs.inc        one CRYPTHASH_PROGRAM(name, instance, level) line per program
# Call once, after the last crypthash_library() and crypthash_program().
function(crypthash_write_lists)
  set(header "// Generated by CMake from the product table in CMakeLists.txt")
  set(columns "// CRYPTHASH_LIBRARY(name, instance, form, level, output, accepts, refusal, heap_copy, self_contained, preference, \"exports\", \"imports\")")
  get_property(lines GLOBAL PROPERTY CRYPTHASH_LIBRARY_LIST)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/crypthash_libraries.inc
       CONTENT "${header}: the deliverable libraries.\n${columns}\n${lines}")
  get_property(lines GLOBAL PROPERTY CRYPTHASH_TEST_LIBRARY_LIST)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/crypthash_test_libraries.inc
       CONTENT "${header}: the libraries built for the tests only.\n${columns}\n${lines}")
  get_property(lines GLOBAL PROPERTY CRYPTHASH_PROGRAM_LIST)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/crypthash_programs.inc
       CONTENT "${header}: the speed-test programs.\n// CRYPTHASH_PROGRAM(name, instance, level)\n${lines}")
endfunction()

# crypthash_program(<name> <instance> ISA <level> FORM <form> SOURCES <source>...)
# Builds the program build/bin/<name> from <source>... with the instance's constants, the
# contract of <form> (whose library source is among the sources) and the level's flags; it needs
# libc only. It is listed in generated/crypthash_programs.inc
# (crypthash_write_lists).
function(crypthash_program name instance)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ISA;FORM" "SOURCES")
  if(NOT CRYPTHASH_X86)
    get_property(reported GLOBAL PROPERTY CRYPTHASH_PROGRAMS_LEFT_OUT)
    if(NOT reported)
      message(STATUS "crypthash: the speed-test programs are x86-64 code; they are left out of "
                     "this ${CRYPTHASH_ARCH} build")
      set_property(GLOBAL PROPERTY CRYPTHASH_PROGRAMS_LEFT_OUT ON)
    endif()
    return()
  endif()
  if(NOT DEFINED CRYPTHASH_ISA_${arg_ISA})
    message(FATAL_ERROR "${name}: unknown processor level '${arg_ISA}'")
  endif()
  add_executable(${name} ${arg_SOURCES})
  crypthash_contract_definitions(${name} ${arg_FORM} ${instance})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CRYPTHASH_PROGRAM_DIR}
    LINKER_LANGUAGE C)
  target_compile_definitions(${name} PRIVATE CRYPTHASH_INSTANCE=${instance})
  target_compile_options(${name} PRIVATE ${CRYPTHASH_CXX_OPTIONS} ${CRYPTHASH_ISA_${arg_ISA}}
                         ${CRYPTHASH_FORTIFY_OPTIONS})
  target_link_options(${name} PRIVATE -Wl,--as-needed -Wl,-z,noexecstack ${CRYPTHASH_HARDENED_LINK_OPTIONS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CRYPTHASH_INSTALL_BENCHDIR} COMPONENT crypthash-bench)
  set_property(GLOBAL APPEND PROPERTY CRYPTHASH_PROGRAMS ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY CRYPTHASH_PROGRAM_LIST
               "CRYPTHASH_PROGRAM(${name}, ${instance}, ${arg_ISA})\n")
endfunction()

# crypthash_program_objects(<target> <program> [COMPILE_DEFINITIONS <definition>...])
# A static library of <program>'s sources built with the program's own definitions and flags,
# plus <definition>..., for test executables that call into the program's code.
function(crypthash_program_objects target program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMPILE_DEFINITIONS")
  get_target_property(sources ${program} SOURCES)
  get_target_property(source_dir ${program} SOURCE_DIR)
  get_target_property(definitions ${program} COMPILE_DEFINITIONS)
  get_target_property(options ${program} COMPILE_OPTIONS)
  list(TRANSFORM sources PREPEND ${source_dir}/ REGEX "^[^/]")
  add_library(${target} STATIC ${sources})
  target_compile_definitions(${target} PRIVATE ${definitions} ${arg_COMPILE_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${options})
endfunction()
