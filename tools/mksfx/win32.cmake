# mksfx.exe: the same builder for Windows, one file that needs nothing but
# the system's own DLLs. The stub's pure code is built again here with the
# C runtime, as the Linux builder uses it; zlib, libdeflate, liblzma and the
# C++ runtime are linked in statically.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/mingw_codecs.cmake)
find_library(MINGW_ZLIB NAMES libz.a REQUIRED)
# A library, as on Linux, so that only the objects the builder calls are linked.
add_library(mksfx_pure STATIC ${PURE_SOURCES})
target_include_directories(mksfx_pure PRIVATE ${CMAKE_SOURCE_DIR})
add_executable(mksfx-windows ${MKSFX_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/platform_windows.cpp ${CMAKE_CURRENT_LIST_DIR}/worker_threads_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set_target_properties(mksfx-windows PROPERTIES OUTPUT_NAME mksfx)
target_include_directories(mksfx-windows PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(mksfx-windows PRIVATE UNICODE _UNICODE)
target_compile_options(mksfx-windows PRIVATE -Wall -Wextra)
# Large-address-aware: the packing workers' buffers may use up to 4 GiB on a 64-bit Windows.
target_link_options(mksfx-windows PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--large-address-aware)
target_link_libraries(mksfx-windows PRIVATE mksfx_pure mingw_libdeflate mingw_liblzma ${MINGW_ZLIB} shell32 advapi32)
