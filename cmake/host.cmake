# Host world: native tools, tests, benchmarks, fuzzers; and the cross build.
include(ExternalProject)
enable_testing()

set(BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${BIN_DIR})
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
# libzip serves the tests only, as an independent zip reader and writer.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# liblzma serves the LZMA decoder's tests, fuzzer and benchmark as the peer.
pkg_check_modules(LIBLZMA REQUIRED IMPORTED_TARGET liblzma)

# The pure logic, built natively for tests, tools and benchmarks.
add_library(brixel_pure STATIC ${PURE_SOURCES})
target_include_directories(brixel_pure PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(brixel_pure PRIVATE -Wall -Wextra)

foreach(part tools tests bench fuzz)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${part}/CMakeLists.txt)
    add_subdirectory(${part})
  endif()
endforeach()

# The cross build of this same tree. It needs the host tools that generate
# its sources, so it comes after them.
set(WIN32_DEPENDS)
set(WIN32_ARGS)
if(TARGET catpack)
  list(APPEND WIN32_DEPENDS catpack)
  list(APPEND WIN32_ARGS -DCATPACK=$<TARGET_FILE:catpack>)
endif()
ExternalProject_Add(win32
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/win32
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
    -DBRIXEL_WIN32=ON
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DBIN_DIR=${BIN_DIR}
    ${WIN32_ARGS}
  DEPENDS ${WIN32_DEPENDS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
