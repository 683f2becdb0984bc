# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# GoogleTest built with the project from its sources (CRYPTHASH_GTEST_SOURCE_DIR), for a cross
# build whose target has no installed GoogleTest: the same GTest::gtest and GTest::gtest_main
# targets that find_package(GTest) gives, nothing installed.
if(NOT EXISTS ${CRYPTHASH_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${CRYPTHASH_GTEST_SOURCE_DIR} "
                      "(apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CRYPTHASH_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  if(NOT TARGET GTest::${target})
    add_library(GTest::${target} ALIAS ${target})
  endif()
endforeach()
# Kept out of the build's lib/, which holds the project's own libraries.
set_target_properties(gtest gtest_main PROPERTIES
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/googletest/lib)
