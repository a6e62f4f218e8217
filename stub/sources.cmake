# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  stub/stub_header.cpp
  stub/program_state.cpp
  stub/settings_block.cpp
  stub/command_line.cpp
  stub/bytes.cpp
)
list(APPEND WIN32_SOURCES
  stub/entry.cpp
  stub/startup.cpp
  stub/compiler_support.cpp
  stub/recovery.cpp
  stub/boxes.cpp
  stub/container.cpp
  stub/brixel.rc
)
