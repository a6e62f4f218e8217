# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  extract/signatures.cpp
  extract/path_text.cpp
  extract/progress.cpp
  extract/bounded_text.cpp
  extract/month_length.cpp
)
list(APPEND WIN32_SOURCES
)
