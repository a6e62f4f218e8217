# Win32 world: the stub, the builder for Windows, and the small Win32
# programs the tests and benchmarks run under Wine.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${BIN_DIR})

# The stub runs without a C runtime: our own entry point, no exceptions, no
# RTTI, libgcc only for 64-bit arithmetic and stack probes. Windows 95 and
# NT 4 load only images that ask for subsystem and OS version 4.0. The image
# is marked compatible with data execution prevention; older systems ignore
# the mark.
# Link-time optimisation and 4-byte stack alignment keep the image small.
# The code must run on a 486, the least processor Windows 95 runs on: no
# conditional moves, no floating-point compares into the flags (Pentium Pro
# and later). Faster code for newer processors stays behind CPUID checks in
# functions of their own, which name their target. Tuned for today's
# processors all the same, at the link as well, where the code is made.
set(STUB_COMPILE_OPTIONS
  -march=i486 -mtune=generic
  -Os -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -fno-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fno-ident -fomit-frame-pointer -mpreferred-stack-boundary=2 -flto -Wall -Wextra)
set(STUB_LINK_OPTIONS
  -march=i486 -mtune=generic
  -nostdlib -s -static -Os -flto
  -Wl,-e,_entryPoint@0
  -Wl,--subsystem,windows:4.0
  -Wl,--major-os-version,4,--minor-os-version,0
  -Wl,--disable-dynamicbase,--nxcompat,--disable-reloc-section
  -Wl,--file-alignment,512,--section-alignment,4096
  -Wl,--gc-sections)
set(STUB_LIBRARIES kernel32 user32 gdi32 advapi32 gcc)

set(STUB_GENERATED)
if(EXISTS ${CMAKE_SOURCE_DIR}/catalogue/generate.cmake)
  include(${CMAKE_SOURCE_DIR}/catalogue/generate.cmake)
endif()

add_executable(sfxstub WIN32 ${PURE_SOURCES} ${WIN32_SOURCES} ${STUB_GENERATED})
target_include_directories(sfxstub PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
target_compile_options(sfxstub PRIVATE ${STUB_COMPILE_OPTIONS} -ffunction-sections)
target_link_options(sfxstub PRIVATE ${STUB_LINK_OPTIONS})
target_link_libraries(sfxstub PRIVATE ${STUB_LIBRARIES})
# The byte routines must stay ordinary objects: the compiler emits calls to
# memcpy and memset after link-time optimisation has already run.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/base/bytes.cpp ${CMAKE_SOURCE_DIR}/base/compiler_support.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")
add_custom_command(TARGET sfxstub POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:sfxstub> -P ${CMAKE_SOURCE_DIR}/cmake/print_size.cmake)

# Globbed rather than tested with EXISTS, so that adding the file later makes
# an existing cross build configure again.
file(GLOB WIN32_PROGRAM_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/mksfx/win32.cmake
  ${CMAKE_SOURCE_DIR}/tests/win32.cmake ${CMAKE_SOURCE_DIR}/bench/win32.cmake)
foreach(programs_file ${WIN32_PROGRAM_FILES})
  include(${programs_file})
endforeach()
