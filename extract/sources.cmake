# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  extract/signatures.cpp
  extract/entry_stream.cpp
  extract/crc32.cpp
  extract/dos_time.cpp
)
list(APPEND WIN32_SOURCES
)
