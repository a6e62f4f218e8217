# The encoders of mksfx.exe: libdeflate and liblzma, built for Windows from
# the very sources Debian ships its own packages from (the .orig tarballs of
# libdeflate 1.14-1 and xz-utils 5.4.1-1 in Debian 12), fetched from the
# Debian archive and checked by their SHA-256 before anything is built. The
# Linux builder links Debian's builds of the same versions, so both builders
# give the same bytes. Nothing of them enters the source tree.
include(ExternalProject)
set(DEBIAN_POOL http://deb.debian.org/debian/pool/main)
set(CODECS_DIR ${CMAKE_BINARY_DIR}/codecs)

ExternalProject_Add(mingw_libdeflate_build
  URL ${DEBIAN_POOL}/libd/libdeflate/libdeflate_1.14.orig.tar.gz
  URL_HASH SHA256=89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac
  DOWNLOAD_DIR ${CODECS_DIR}/downloads
  DOWNLOAD_EXTRACT_TIMESTAMP OFF
  SOURCE_DIR ${CODECS_DIR}/libdeflate
  BUILD_IN_SOURCE ON
  CONFIGURE_COMMAND ""
  # The library's own Makefile; for MinGW it names the static library so.
  BUILD_COMMAND make CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR} libdeflatestatic.lib
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CODECS_DIR}/libdeflate/libdeflatestatic.lib)

ExternalProject_Add(mingw_liblzma_build
  URL ${DEBIAN_POOL}/x/xz-utils/xz-utils_5.4.1.orig.tar.xz
  URL_HASH SHA256=5d9827aa1875b21c288f78864bb26d2650b436ea8d2cad364e4921eb6266a5a5
  DOWNLOAD_DIR ${CODECS_DIR}/downloads
  DOWNLOAD_EXTRACT_TIMESTAMP OFF
  SOURCE_DIR ${CODECS_DIR}/xz
  BINARY_DIR ${CODECS_DIR}/xz-build
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  # Only the library, not the xz programs.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target liblzma
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CODECS_DIR}/xz-build/liblzma.a)

# Imported targets need their include folders to exist before the download.
file(MAKE_DIRECTORY ${CODECS_DIR}/libdeflate ${CODECS_DIR}/xz/src/liblzma/api)
add_library(mingw_libdeflate STATIC IMPORTED)
set_target_properties(mingw_libdeflate PROPERTIES
  IMPORTED_LOCATION ${CODECS_DIR}/libdeflate/libdeflatestatic.lib
  INTERFACE_INCLUDE_DIRECTORIES ${CODECS_DIR}/libdeflate)
add_dependencies(mingw_libdeflate mingw_libdeflate_build)
add_library(mingw_liblzma STATIC IMPORTED)
set_target_properties(mingw_liblzma PROPERTIES
  IMPORTED_LOCATION ${CODECS_DIR}/xz-build/liblzma.a
  INTERFACE_INCLUDE_DIRECTORIES ${CODECS_DIR}/xz/src/liblzma/api
  INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)
add_dependencies(mingw_liblzma mingw_liblzma_build)
