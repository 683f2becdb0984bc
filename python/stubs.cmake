# cmake -DOUTPUT=<file> -P python/stubs.cmake
# The module's type stubs: crypthash.pyi.in with a constructor line per instance of the list,
# returning Hash for fixed output and HashXOF for extendable output. The CMake build and
# setup.py both make them with this script.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/CryptHashInstanceList.cmake)
get_property(names GLOBAL PROPERTY CRYPTHASH_INSTANCE_NAMES)
set(CONSTRUCTORS "")
foreach(name IN LISTS names)
  get_property(mode GLOBAL PROPERTY CRYPTHASH_INSTANCE_${name})
  set(type Hash)
  if(mode STREQUAL "extendable")
    set(type HashXOF)
  endif()
  string(APPEND CONSTRUCTORS
         "def ${name}(data: ReadableBuffer = b\"\", *, usedforsecurity: bool = True) -> ${type}: ...\n")
endforeach()
string(REGEX REPLACE "\n$" "" CONSTRUCTORS "${CONSTRUCTORS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/crypthash.pyi.in ${OUTPUT} @ONLY)
