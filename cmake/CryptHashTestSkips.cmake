# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# How each kind of test says it did not run (for want of a processor level, a program or a
# privilege), so that CTest counts it as skipped, never as passed. CTest's skip verdict wins over
# the exit status, so each pattern matches only output in which nothing ran and nothing failed.
# A run that skipped some of its cases and passed the rest has passed.
#   GoogleTest, one CTest test per case (gtest_discover_tests): CMake maps "[  SKIPPED ]" itself.
#   node --test: its summary with no test passed, failed or cancelled and one skipped at least.
#   pytest: a closing line of skipped tests alone (deselected ones and warnings aside); -rs
#     prints each skip's reason.
#   a script: exit status 77, its last line saying why.
set(CRYPTHASH_SKIP_NODE "\n# pass 0\n# fail 0\n# cancelled 0\n# skipped [1-9]")
set(CRYPTHASH_SKIP_PYTEST "\n(=+ )?[0-9]+ skipped(, [0-9]+ (deselected|warnings?))* in [0-9.]+s")
set(CRYPTHASH_SKIP_RETURN_CODE 77)

# crypthash_test_skips(<node|pytest|script> <test>...)
function(crypthash_test_skips kind)
  if(kind STREQUAL "node")
    set_tests_properties(${ARGN} PROPERTIES SKIP_REGULAR_EXPRESSION "${CRYPTHASH_SKIP_NODE}")
  elseif(kind STREQUAL "pytest")
    set_tests_properties(${ARGN} PROPERTIES SKIP_REGULAR_EXPRESSION "${CRYPTHASH_SKIP_PYTEST}"
                         ENVIRONMENT_MODIFICATION "PYTEST_ADDOPTS=string_prepend:-rs ")
  elseif(kind STREQUAL "script")
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE ${CRYPTHASH_SKIP_RETURN_CODE})
  else()
    message(FATAL_ERROR "crypthash_test_skips: unknown kind ${kind}")
  endif()
endfunction()
