# Win32 programs of the benchmarks, built with the stub's options so that
# Wine loads them the way it loads the stub.
add_executable(wine-noop WIN32 ${CMAKE_SOURCE_DIR}/bench/wine_noop.cpp)
target_compile_options(wine-noop PRIVATE ${STUB_COMPILE_OPTIONS})
target_link_options(wine-noop PRIVATE ${STUB_LINK_OPTIONS})
target_link_libraries(wine-noop PRIVATE ${STUB_LIBRARIES})
