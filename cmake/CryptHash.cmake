# Build helpers: one call per deliverable, so the top-level CMakeLists.txt reads like the
# table of libraries and programs.

# Compiler flags of each processor level. No code tests the CPU at run time: a library needs
# the level it is built for.
set(CRYPTHASH_ISA_sse2   -march=x86-64 -mtune=generic)
set(CRYPTHASH_ISA_avx    -march=x86-64 -mtune=generic -mavx)
set(CRYPTHASH_ISA_avx2   -march=x86-64 -mtune=generic -mavx2)
set(CRYPTHASH_ISA_avx512 -march=x86-64 -mtune=generic -mavx2 -mavx512f -mavx512vl)

set(CRYPTHASH_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
set(CRYPTHASH_ALL_LIBRARIES "" CACHE INTERNAL "")

# C++ without exceptions or RTTI, so nothing needs libstdc++ or libgcc_s.
set(CRYPTHASH_CXX_OPTIONS -fno-exceptions -fno-rtti -Wall -Wextra)

# crypthash_library(<instance> <form> <source> ISA <level> EXPORTS <symbol>...
#                   [TEST_ONLY] [COMPILE_OPTIONS <opt>...] [LINK_OPTIONS <opt>...])
# Builds lib<instance>_<form>.so from <source> with the instance's constants, the level's flags,
# hidden visibility and a version script that exports exactly <symbol>...; it needs libc only.
# The driver named in EXPORTS (hash_sponge or hash_Fsponge) is passed as CRYPTHASH_DRIVER.
# TEST_ONLY libraries are built for the tests but are not deliverables.
function(crypthash_library instance form source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "TEST_ONLY" "ISA" "EXPORTS;COMPILE_OPTIONS;LINK_OPTIONS")
  set(target ${instance}_${form})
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
  target_compile_options(${target} PRIVATE ${CRYPTHASH_CXX_OPTIONS} ${CRYPTHASH_ISA_${arg_ISA}}
                         ${arg_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined
                      -Wl,--as-needed -Wl,-z,noexecstack ${arg_LINK_OPTIONS})
  if(NOT arg_TEST_ONLY)
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  set(CRYPTHASH_ALL_LIBRARIES ${CRYPTHASH_ALL_LIBRARIES} ${target} CACHE INTERNAL "")
endfunction()
