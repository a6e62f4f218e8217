# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  base/stub_header.cpp
  base/program_state.cpp
  base/bytes.cpp
)
list(APPEND WIN32_SOURCES
  base/compiler_support.cpp
  base/recovery.cpp
  base/boxes.cpp
  base/program_handles.cpp
  base/file_position.cpp
)
