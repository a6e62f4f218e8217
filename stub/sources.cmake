# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  stub/settings_block.cpp
  stub/command_line.cpp
)
list(APPEND WIN32_SOURCES
  stub/entry.cpp
  stub/startup.cpp
  stub/catalogue_unpack.cpp
  stub/container.cpp
  stub/folder_references.cpp
  stub/brixel.rc
)
