# Run by cpack -G DEB after each package's files are staged (CPACK_PRE_BUILD_SCRIPTS): gives every
# package /usr/share/doc/<package>/copyright and changelog.gz, gzips its man pages and takes the
# .comment section (the compiler's name and version, once per object) out of its ELF files and
# static archives, as Debian's policy and dh_strip do. A plain cmake --install leaves all alone.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  if(NOT IS_DIRECTORY ${root})
    message(FATAL_ERROR "deb_docs: no staging folder ${root} for ${component}")
  endif()
  set(doc ${root}/share/doc/${component})
  file(MAKE_DIRECTORY ${doc})
  file(COPY_FILE ${CPACK_CRYPTHASH_DOCS_DIR}/copyright ${doc}/copyright RESULT copied)
  if(copied)
    message(FATAL_ERROR "deb_docs: ${copied}")
  endif()
  file(CHMOD ${doc}/copyright PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # A package's README.Debian, where packaging/<package>.README.Debian exists.
  if(EXISTS ${CPACK_CRYPTHASH_DOCS_DIR}/${component}.README.Debian)
    file(COPY_FILE ${CPACK_CRYPTHASH_DOCS_DIR}/${component}.README.Debian ${doc}/README.Debian)
    file(CHMOD ${doc}/README.Debian PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(WRITE ${doc}/changelog
       "${component} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * Built from the crypthash tree by CPack.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${root}/*)
  foreach(file IN LISTS files)
    if(IS_SYMLINK ${file})
      continue()
    endif()
    file(READ ${file} magic LIMIT 8 HEX)
    if(magic MATCHES "^7f454c46" OR magic STREQUAL "213c617263683e0a")  # ELF, or !<arch>
      execute_process(COMMAND ${CPACK_CRYPTHASH_OBJCOPY} --remove-section=.comment ${file}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  file(GLOB_RECURSE pages ${root}/share/man/*)
  foreach(file IN LISTS pages ITEMS ${doc}/changelog)
    if(NOT file MATCHES "\\.gz$")
      execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endforeach()
