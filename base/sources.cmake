# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  base/stub_header.cpp
  base/program_state.cpp
  base/bytes.cpp
  base/utf8.cpp
)
list(APPEND WIN32_SOURCES
  base/compiler_support.cpp
  base/recovery.cpp
  base/boxes.cpp
  base/system_text.cpp
  base/file_system.cpp
  base/window_text.cpp
  base/program_handles.cpp
)
