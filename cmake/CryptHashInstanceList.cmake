# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The instances, read from their one list (include/crypthash_instances.h), by the build
# (cmake/CryptHash.cmake) and by the scripts that generate a binding's per-instance lines
# (cmake -P python/stubs.cmake). Each is recorded as the global property
# CRYPTHASH_INSTANCE_<name> = its mode (plain, feed_forward or extendable), and
# CRYPTHASH_INSTANCE_NAMES lists the names in the list's order, that of the C enum.
cmake_path(SET CRYPTHASH_INSTANCES_HEADER NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../include/crypthash_instances.h)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CRYPTHASH_INSTANCES_HEADER})
endif()
# Each line of the list is X(name, ENUM, Type, mode, rate, digest, rounds), ended by a comment and
# the backslash that continues the macro (read as text: a backslash would escape a list separator).
file(READ ${CRYPTHASH_INSTANCES_HEADER} crypthash_instances_text)
string(REGEX MATCHALL "\n[ \t]*X\\([^)\n]*\\)" crypthash_instance_lines "${crypthash_instances_text}")
set_property(GLOBAL PROPERTY CRYPTHASH_INSTANCE_NAMES "")
foreach(line IN LISTS crypthash_instance_lines)
  if(NOT line MATCHES "X\\(([a-z0-9_]+), *[A-Z0-9_]+, *[A-Za-z0-9_]+, *([a-z_]+), *[0-9]+, *[0-9]+, *[0-9]+\\)$")
    message(FATAL_ERROR "include/crypthash_instances.h: cannot read the instance in: ${line}")
  endif()
  set_property(GLOBAL PROPERTY CRYPTHASH_INSTANCE_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  set_property(GLOBAL APPEND PROPERTY CRYPTHASH_INSTANCE_NAMES ${CMAKE_MATCH_1})
endforeach()
if(NOT crypthash_instance_lines)
  message(FATAL_ERROR "include/crypthash_instances.h: no instance found")
endif()
