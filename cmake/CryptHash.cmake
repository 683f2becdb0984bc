# Build helpers: one call per deliverable, so the top-level CMakeLists.txt reads like the
# table of libraries and programs.

# Compiler flags of each processor level. No code tests the CPU at run time: a library needs
# the level it is built for.
set(CRYPTHASH_ISA_sse2   -march=x86-64 -mtune=generic)
set(CRYPTHASH_ISA_avx    -march=x86-64 -mtune=generic -mavx)
set(CRYPTHASH_ISA_avx2   -march=x86-64 -mtune=generic -mavx2)
set(CRYPTHASH_ISA_avx512 -march=x86-64 -mtune=generic -mavx2 -mavx512f -mavx512vl)

set(CRYPTHASH_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
set(CRYPTHASH_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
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
endif()

# crypthash_library(<instance> <form> <source> ISA <level> EXPORTS <symbol>...
#                   [TEST_ONLY] [SELF_CONTAINED] [COMPILE_OPTIONS <opt>...] [LINK_OPTIONS <opt>...])
# Builds lib<instance>_<form>.so from <source> with the instance's constants, the level's flags,
# hidden visibility and a version script that exports exactly <symbol>...; it needs libc only
# (SELF_CONTAINED: nothing at all). Its calls of its own exports never leave it (-Bsymbolic).
# The driver named in EXPORTS (hash_sponge or hash_Fsponge) is passed as CRYPTHASH_DRIVER, and the
# fixed 20-round permutation named there (orvo_perm or orvo_perm20) as CRYPTHASH_PERMUTATION.
# Under CRYPTHASH_SANITIZE a library leaves the sanitizer runtime's symbols to the executable
# that loads it, unless LINK_OPTIONS has -nostdlib (self-contained: built uninstrumented).
# TEST_ONLY libraries are built for the tests but are not deliverables.
# SELF_CONTAINED libraries are built freestanding and linked with -nostdlib: no runtime library,
# no NEEDED entry, no undefined symbol; the compiler is kept from turning copy or clear loops into
# memcpy or memset calls, which would then fail to link.
function(crypthash_library instance form source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "TEST_ONLY;SELF_CONTAINED" "ISA" "EXPORTS;COMPILE_OPTIONS;LINK_OPTIONS")
  set(target ${instance}_${form})
  if(arg_SELF_CONTAINED)
    list(APPEND arg_COMPILE_OPTIONS -ffreestanding -fno-builtin -fno-stack-protector
         $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>)
    list(APPEND arg_LINK_OPTIONS -nostdlib)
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
                      -Wl,-Bsymbolic -Wl,--as-needed -Wl,-z,noexecstack ${arg_LINK_OPTIONS})
  # Read by projects that import the installed package (cmake/CryptHashPackage.cmake).
  set_target_properties(${target} PROPERTIES CRYPTHASH_INSTANCE ${instance} CRYPTHASH_FORM ${form}
    CRYPTHASH_LEVEL ${arg_ISA} EXPORT_PROPERTIES "CRYPTHASH_INSTANCE;CRYPTHASH_FORM;CRYPTHASH_LEVEL")
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT arg_TEST_ONLY)
    install(TARGETS ${target} EXPORT crypthashTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  set(CRYPTHASH_ALL_LIBRARIES ${CRYPTHASH_ALL_LIBRARIES} ${target} CACHE INTERNAL "")
  if(NOT arg_TEST_ONLY)
    list(JOIN arg_EXPORTS " " export_words)
    set_property(GLOBAL APPEND_STRING PROPERTY CRYPTHASH_LIBRARY_LIST
      "CRYPTHASH_LIBRARY(${target}, ${instance}, ${form}, ${arg_ISA}, \"${export_words}\")\n")
  endif()
endfunction()

# Writes generated/crypthash_libraries.inc: one CRYPTHASH_LIBRARY(name, instance, form, level,
# "exports") line per deliverable library, for the programs that open every library (benchmarks,
# fuzzer, command-line tool). Call once, after the last crypthash_library().
function(crypthash_write_library_list)
  get_property(lines GLOBAL PROPERTY CRYPTHASH_LIBRARY_LIST)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/crypthash_libraries.inc
       CONTENT "// Generated by CMake: the deliverable libraries of this build.\n${lines}")
endfunction()

# crypthash_program(<name> <instance> ISA <level> SOURCES <source>...)
# Builds the program build/bin/<name> from <source>... with the instance's constants and the
# level's flags; it needs libc only. The program and its level are listed in
# generated/crypthash_programs.txt ("<name> <level>" per line) for the scripts that run them on the processors that can.
function(crypthash_program name instance)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ISA" "SOURCES")
  if(NOT DEFINED CRYPTHASH_ISA_${arg_ISA})
    message(FATAL_ERROR "${name}: unknown processor level '${arg_ISA}'")
  endif()
  add_executable(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CRYPTHASH_PROGRAM_DIR}
    LINKER_LANGUAGE C)
  target_compile_definitions(${name} PRIVATE CRYPTHASH_INSTANCE=${instance})
  target_compile_options(${name} PRIVATE ${CRYPTHASH_CXX_OPTIONS} ${CRYPTHASH_ISA_${arg_ISA}})
  target_link_options(${name} PRIVATE -Wl,--as-needed -Wl,-z,noexecstack)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY CRYPTHASH_PROGRAMS ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY CRYPTHASH_PROGRAM_LIST "${name} ${arg_ISA}\n")
  get_property(lines GLOBAL PROPERTY CRYPTHASH_PROGRAM_LIST)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/crypthash_programs.txt CONTENT "${lines}")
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
