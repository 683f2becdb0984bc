# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The benchmark matrix: every deliverable library against OpenSSL's hashes, with Google
# Benchmark. Include after crypthash_write_lists() (it reads the generated lists).
find_package(benchmark REQUIRED)
find_package(OpenSSL 3.0 COMPONENTS Crypto)

add_executable(crypthash_matrix
  bench/matrix/main.cpp
  bench/matrix/cpu.cpp
  bench/matrix/results.cpp
  bench/matrix/goals.cpp
  bench/matrix/chart.cpp)
set_target_properties(crypthash_matrix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_include_directories(crypthash_matrix PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(crypthash_matrix PRIVATE
  CRYPTHASH_LIBRARY_DIR="${CRYPTHASH_LIBRARY_DIR}" CRYPTHASH_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_compile_options(crypthash_matrix PRIVATE -Wall -Wextra)
target_link_libraries(crypthash_matrix PRIVATE crypthash_cpu benchmark::benchmark ${CMAKE_DL_LIBS})
if(OpenSSL_FOUND)
  target_compile_definitions(crypthash_matrix PRIVATE CRYPTHASH_HAVE_OPENSSL)
  target_link_libraries(crypthash_matrix PRIVATE OpenSSL::Crypto)
else()
  message(STATUS "OpenSSL 3 not found: the benchmark matrix is built without its peer rows "
                 "(install libssl-dev)")
endif()
# It opens the libraries with dlopen; build them first.
add_dependencies(crypthash_matrix ${CRYPTHASH_ALL_LIBRARIES} libcrypthash)

if(CRYPTHASH_TESTS)
  # A quick run writes a well-formed CSV covering every library and peer.
  add_test(NAME matrix.quick_run_csv
           COMMAND sh ${CMAKE_SOURCE_DIR}/bench/matrix/check_quick_run.sh
                   $<TARGET_FILE:crypthash_matrix> ${CMAKE_BINARY_DIR}/matrix-test
                   ${CMAKE_BINARY_DIR}/generated/crypthash_libraries.inc $<IF:$<BOOL:${OpenSSL_FOUND}>,peers,nopeers>)
  # The goals are judged right on a table of made-up figures.
  add_test(NAME matrix.goal_verdicts
           COMMAND sh ${CMAKE_SOURCE_DIR}/bench/matrix/check_goals.sh
                   $<TARGET_FILE:crypthash_matrix> ${CMAKE_SOURCE_DIR}/bench/matrix/testdata/goals.csv)
  set_tests_properties(matrix.quick_run_csv matrix.goal_verdicts PROPERTIES TIMEOUT 120)
endif()
