# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Debian packages: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (./run.sh package) makes one package per install component, split as Debian splits a library:
#
#   crypthash_deb_package(<component> <section> "<depends>" "<summary>" "<description>")
#
# <component> is the COMPONENT of its install() calls and the package's name; <depends> adds to
# what dpkg-shlibdeps finds. Every install() names a component, and every component needs one line
# here: a component without one stops the configure (the list is checked at the end of the
# top-level directory, so an install() anywhere in the tree is seen).
set(CRYPTHASH_DEB_PACKAGES "" CACHE INTERNAL "")
macro(crypthash_deb_package component section depends summary description)
  string(TOUPPER ${component} _deb)
  set(CPACK_DEBIAN_${_deb}_PACKAGE_NAME ${component})
  set(CPACK_DEBIAN_${_deb}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${_deb}_PACKAGE_DEPENDS "${depends}")
  set(CPACK_COMPONENT_${_deb}_DESCRIPTION "${summary}\n${description}")
  list(APPEND CRYPTHASH_DEB_PACKAGES ${component})
endmacro()

set(_v ${PROJECT_VERSION})
set(_family "The crypthash family of hash functions: sponge384, sponge512, fsponge768 and
fsponge1024 with fixed output, xof128 and xof160 with extendable output, all on
one keyless 2048-bit permutation.")

#                     component          section  depends
crypthash_deb_package(libcrypthash0      libs     ""
  "hash functions on a 2048-bit permutation - streaming library"
  "${_family}\nThis package holds libcrypthash, every instance behind one streaming
interface, the code path chosen for the processor at run time.")
crypthash_deb_package(libcrypthash-dev   libdevel "libcrypthash0 (= ${_v})"
  "hash functions on a 2048-bit permutation - development files"
  "${_family}\nThis package holds the C and C++ headers of libcrypthash, its static
library, its pkg-config file and the CMake package.")
crypthash_deb_package(crypthash          utils    ""
  "hash functions on a 2048-bit permutation - command-line tool"
  "${_family}\nThis package holds the crypthash tool, which prints and checks digests
as sha512sum does, and the one-instance libraries it opens.")
crypthash_deb_package(python3-crypthash  python   "<the interpreter's version>"
  "hash functions on a 2048-bit permutation - Python 3 module"
  "${_family}\nThis package holds the crypthash module for Python 3, with the
interface of hashlib.")
crypthash_deb_package(crypthash-openssl  libs     ""
  "hash functions on a 2048-bit permutation - OpenSSL 3 provider"
  "${_family}\nThis package holds the OpenSSL 3 provider module crypthash. Loading a
provider by name switches off the default one, so load both:
  openssl dgst -provider crypthash -provider default -sponge512 FILE
or set OPENSSL_CONF to an example configuration in
/usr/share/doc/crypthash-openssl/examples (they include the system's
openssl.cnf). README.Debian tells more, and why fsponge768 and fsponge1024
are offered only where the configuration says long_digests = yes.")
set(CPACK_DEBIAN_CRYPTHASH-OPENSSL_PACKAGE_RECOMMENDS openssl)
crypthash_deb_package(crypthash-bench    utils    ""
  "hash functions on a 2048-bit permutation - speed-test programs"
  "${_family}\nThis package holds the speed-test programs, in /usr/lib/crypthash/bench.")

set(CPACK_PACKAGE_NAME crypthash)
set(CPACK_PACKAGE_VERSION ${_v})
set(CPACK_PACKAGE_VENDOR "crypthash developers")
set(CPACK_PACKAGE_CONTACT "crypthash maintainers <maintainers@users.noreply.c-seed-bf8d079a.example>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No Homepage or Vcs-* field: the project publishes neither address yet (packaging/README.md).
# A shlibs file for each library with a versioned soname: libcrypthash0's (the one-instance
# libraries and the Python module have none, and CPack says so), its symbols file (below), and
# ldconfig's trigger in place of the postinst and postrm that CPack writes for it, which
# packaging/deb_finish.cmake takes out again.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBCRYPTHASH0_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/triggers
    ${CMAKE_BINARY_DIR}/package/deb/symbols)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The copyright file and the changelog of each package, its man pages gzipped and its binaries
# without their .comment section; then the ldconfig scripts out of libcrypthash0.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb_docs.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb_finish.cmake)
set(CPACK_CRYPTHASH_DOCS_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(CPACK_CRYPTHASH_CHANGELOG ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
# The date of every file in the packages, so that the same sources give the same bytes:
# SOURCE_DATE_EPOCH when set, else the last commit's date, else CHANGELOG.md's (an unpacked
# release archive keeps the dates it was packed with).
set(CPACK_CRYPTHASH_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT CPACK_CRYPTHASH_SOURCE_DATE_EPOCH)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE CPACK_CRYPTHASH_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT CPACK_CRYPTHASH_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  file(TIMESTAMP ${CMAKE_SOURCE_DIR}/CHANGELOG.md CPACK_CRYPTHASH_SOURCE_DATE_EPOCH "%s" UTC)
endif()
set(CPACK_CRYPTHASH_OBJCOPY ${CMAKE_OBJCOPY})

# libcrypthash0's symbols file, made from the export list (libcrypthash/libcrypthash.map): every
# name at its version node, needing the first package version that had the node. A new node in
# the export list needs its line here. CRYPTHASH_0 came with libcrypthash in 0.2.0.
#                                 version node   first package version
set(CRYPTHASH_DEB_SYMBOL_VERSIONS CRYPTHASH_0    0.2.0
                                  CRYPTHASH_0.3  0.3.0)
function(crypthash_deb_symbols map output)
  get_target_property(soversion libcrypthash SOVERSION)
  set(package libcrypthash${soversion})
  if(NOT package IN_LIST CRYPTHASH_DEB_PACKAGES)
    message(FATAL_ERROR "the library package is not ${package}, after libcrypthash's soname")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${map})
  file(READ ${map} text)
  string(REPLACE ";" " " text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(REGEX MATCHALL "[A-Za-z0-9_.]+[ \t\n]*{[^}]*}" nodes "${text}")
  set(lines "")
  foreach(node IN LISTS nodes)
    string(REGEX MATCH "^[A-Za-z0-9_.]+" name "${node}")
    list(FIND CRYPTHASH_DEB_SYMBOL_VERSIONS ${name} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${map}: version node ${name} has no line in CRYPTHASH_DEB_SYMBOL_VERSIONS "
                          "(cmake/CryptHashDebian.cmake): add it with the first package version "
                          "that holds it, ${PROJECT_VERSION} if none has yet")
    endif()
    math(EXPR at "${at} + 1")
    list(GET CRYPTHASH_DEB_SYMBOL_VERSIONS ${at} since)
    if(since VERSION_GREATER PROJECT_VERSION)
      message(FATAL_ERROR "CRYPTHASH_DEB_SYMBOL_VERSIONS: ${name} at ${since}, after this version")
    endif()
    # The names between global: and local: (or the end of the node).
    string(REGEX REPLACE "^[^{]*{[ \t\n]*global:" "" names "${node}")
    string(REGEX REPLACE "local:.*|}" "" names "${names}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${names}")
    list(APPEND lines "${name}@${name} ${since}")
    foreach(symbol IN LISTS names)
      list(APPEND lines "${symbol}@${name} ${since}")
    endforeach()
  endforeach()
  if(NOT lines)
    message(FATAL_ERROR "${map}: no version node read")
  endif()
  list(SORT lines)
  list(JOIN lines "\n " lines)
  file(WRITE ${output}.new
       "libcrypthash.so.${soversion} ${package} #MINVER#\n* Build-Depends-Package: libcrypthash-dev\n ${lines}\n")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()

function(crypthash_deb_finish)
  get_cmake_property(components COMPONENTS)
  foreach(component IN LISTS components)
    if(NOT component IN_LIST CRYPTHASH_DEB_PACKAGES)
      message(FATAL_ERROR "install component '${component}' has no Debian package: add a "
                          "crypthash_deb_package(${component} ...) line to cmake/CryptHashDebian.cmake "
                          "(every install() names a COMPONENT)")
    endif()
  endforeach()
  # The module is built for one interpreter version (its file name carries its ABI).
  get_property(python GLOBAL PROPERTY CRYPTHASH_PYTHON_VERSION)
  if(python MATCHES "^([0-9]+)\\.([0-9]+)$")
    math(EXPR next "${CMAKE_MATCH_2} + 1")
    set(CPACK_DEBIAN_PYTHON3-CRYPTHASH_PACKAGE_DEPENDS
        "python3 (>= ${python}~), python3 (<< ${CMAKE_MATCH_1}.${next})")
  endif()
  crypthash_deb_symbols(${CMAKE_SOURCE_DIR}/libcrypthash/libcrypthash.map
                        ${CMAKE_BINARY_DIR}/package/deb/symbols)
  # The packages of the components this build installs (no Python module: no python3-crypthash).
  set(CPACK_COMPONENTS_ALL ${components})
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL crypthash_deb_finish)

# libcrypthash(3) describes every name the library exports, and man reads it without a warning.
if(CRYPTHASH_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME package.man_page
    COMMAND ${CMAKE_COMMAND} -DPAGE=${CRYPTHASH_LIBRARY_MAN_PAGE}
            -DMAP=${CMAKE_SOURCE_DIR}/libcrypthash/libcrypthash.map
            -P ${CMAKE_SOURCE_DIR}/libcrypthash/man_page_test.cmake)
  # One version everywhere (packaging/version_test.cmake says where).
  set(npm_package ${CMAKE_BINARY_DIR}/node/package/package.json)
  if(NOT EXISTS ${npm_package})
    set(npm_package "")
  endif()
  add_test(NAME package.version
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DTOOL=$<TARGET_FILE:crypthash> -DNPM_PACKAGE=${npm_package}
            -P ${CMAKE_SOURCE_DIR}/packaging/version_test.cmake)
  set_tests_properties(package.man_page package.version PROPERTIES LABELS package)
endif()

# The packages built in a build of their own below this one, checked and used from an unpacked
# root (packaging/deb_test.sh); `ctest -L package` selects it. A cross or sanitizer build has no
# packages to test.
if(CRYPTHASH_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT CRYPTHASH_SANITIZE)
  find_program(CRYPTHASH_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(CRYPTHASH_DPKG_SHLIBDEPS)
    add_test(NAME package.deb
      COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/deb_test.sh ${CMAKE_SOURCE_DIR}
              ${CMAKE_BINARY_DIR}/package-deb -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
              -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
    set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 900 FIXTURES_SETUP package_deb)
    # The same packages and the wheel built again from a copy of the sources elsewhere: the same
    # bytes.
    add_test(NAME package.reproducible
      COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/reproducible_test.sh ${CMAKE_SOURCE_DIR}
              ${CMAKE_BINARY_DIR}/package-deb/build ${CMAKE_BINARY_DIR}/package-reproducible
              -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
    set_tests_properties(package.reproducible PROPERTIES LABELS package TIMEOUT 900
                         FIXTURES_REQUIRED package_deb)
  else()
    message(STATUS "dpkg-shlibdeps not found: the Debian packages are not tested (install dpkg-dev)")
  endif()
endif()
