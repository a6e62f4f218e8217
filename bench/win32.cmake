# Win32 programs of the benchmarks, built with the stub's options so that
# Wine loads them the way it loads the stub.
add_executable(wine-noop WIN32 ${CMAKE_SOURCE_DIR}/bench/wine_noop.cpp)
target_compile_options(wine-noop PRIVATE ${STUB_COMPILE_OPTIONS})
target_link_options(wine-noop PRIVATE ${STUB_LINK_OPTIONS})
target_link_libraries(wine-noop PRIVATE ${STUB_LIBRARIES})

# The AES key derivation's cost per entry, with the stub's own code and options.
add_executable(bench-aes-key WIN32 ${CMAKE_SOURCE_DIR}/bench/aes_key_cost.cpp
  ${CMAKE_SOURCE_DIR}/decode/sha1.cpp ${CMAKE_SOURCE_DIR}/decode/aes.cpp ${CMAKE_SOURCE_DIR}/decode/aes_entry.cpp
  ${CMAKE_SOURCE_DIR}/base/bytes.cpp ${CMAKE_SOURCE_DIR}/base/compiler_support.cpp)
target_include_directories(bench-aes-key PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(bench-aes-key PRIVATE ${STUB_COMPILE_OPTIONS})
target_link_options(bench-aes-key PRIVATE ${STUB_LINK_OPTIONS})
target_link_libraries(bench-aes-key PRIVATE ${STUB_LIBRARIES})
# No C runtime supplies memcpy: a copy loop must stay a loop.
add_executable(bare-extract WIN32 ${CMAKE_SOURCE_DIR}/bench/bare_extract.cpp)
target_compile_options(bare-extract PRIVATE ${STUB_COMPILE_OPTIONS} -fno-tree-loop-distribute-patterns)
target_link_options(bare-extract PRIVATE ${STUB_LINK_OPTIONS})
target_link_libraries(bare-extract PRIVATE ${STUB_LIBRARIES})
# The decoder's speed with the stub's own code and options, over the streams
# bench-inflate writes; bench-inflate runs it under Wine.
add_executable(bench-inflate-stub WIN32 ${CMAKE_SOURCE_DIR}/bench/inflate_stub_cost.cpp
  ${CMAKE_SOURCE_DIR}/decode/inflate.cpp ${CMAKE_SOURCE_DIR}/decode/crc32.cpp
  ${CMAKE_SOURCE_DIR}/decode/crc_update.cpp ${CMAKE_SOURCE_DIR}/extract/entry_stream.cpp
  ${CMAKE_SOURCE_DIR}/base/bytes.cpp ${CMAKE_SOURCE_DIR}/base/compiler_support.cpp)
target_include_directories(bench-inflate-stub PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(bench-inflate-stub PRIVATE ${STUB_COMPILE_OPTIONS})
target_link_options(bench-inflate-stub PRIVATE ${STUB_LINK_OPTIONS})
target_link_libraries(bench-inflate-stub PRIVATE ${STUB_LIBRARIES})
