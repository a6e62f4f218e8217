# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  extract/signatures.cpp
  extract/entry_stream.cpp
  extract/dos_time.cpp
  extract/path_text.cpp
  extract/name_rule.cpp
  extract/progress.cpp
  extract/bounded_text.cpp
  extract/volume_names.cpp
  extract/encryption_header.cpp
  extract/aes_field.cpp
  extract/local_extra.cpp
)
list(APPEND WIN32_SOURCES
  extract/entry_input.cpp
  extract/entry_output.cpp
  extract/lzma_entry.cpp
  extract/messages.cpp
  extract/target_paths.cpp
  extract/target_replacement.cpp
  extract/walker.cpp
  extract/volumes.cpp
  extract/front_end.cpp
)
