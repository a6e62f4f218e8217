# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  decode/inflate.cpp
  decode/lzma.cpp
  decode/zip_cipher.cpp
  decode/crc32.cpp
  decode/crc_update.cpp
  decode/sha1.cpp
  decode/aes.cpp
  decode/aes_entry.cpp
)
list(APPEND WIN32_SOURCES
)
