# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The installed CMake package, so that another project can `find_package(crypthash)`: one
# imported target per library (crypthash::fsponge768_ref, ...) that carries the include
# directory of crypthash.h and the properties CRYPTHASH_INSTANCE, CRYPTHASH_FORM and
# CRYPTHASH_LEVEL, the variable crypthash_LIBRARIES naming them all; crypthash::crypthash and
# crypthash::crypthash_static, libcrypthash; and crypthash::crypthash_tool, the command-line tool.
# The last two sets are there where the tool is installed (the Debian package crypthash).
# Include after the last crypthash_library().
include(CMakePackageConfigHelpers)

set(CRYPTHASH_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/crypthash)

get_property(crypthash_library_lines GLOBAL PROPERTY CRYPTHASH_LIBRARY_LIST)
string(REGEX MATCHALL "CRYPTHASH_LIBRARY\\([A-Za-z0-9_]+" CRYPTHASH_PACKAGE_LIBRARIES
       "${crypthash_library_lines}")
list(TRANSFORM CRYPTHASH_PACKAGE_LIBRARIES REPLACE "^CRYPTHASH_LIBRARY\\(" "crypthash::")

configure_package_config_file(cmake/crypthashConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/crypthashConfig.cmake
  INSTALL_DESTINATION ${CRYPTHASH_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/crypthashConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)

# libcrypthash's targets come with the development files; the one-instance libraries and the
# tool with the tool (crypthashToolTargets.cmake, read when it is there).
install(EXPORT crypthashTargets NAMESPACE crypthash:: DESTINATION ${CRYPTHASH_PACKAGE_DIR}
        COMPONENT libcrypthash-dev)
install(EXPORT crypthashToolTargets NAMESPACE crypthash:: DESTINATION ${CRYPTHASH_PACKAGE_DIR}
        COMPONENT crypthash)
install(FILES ${CMAKE_BINARY_DIR}/package/crypthashConfig.cmake
              ${CMAKE_BINARY_DIR}/package/crypthashConfigVersion.cmake
        DESTINATION ${CRYPTHASH_PACKAGE_DIR} COMPONENT libcrypthash-dev)
