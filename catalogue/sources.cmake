# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  catalogue/plain_texts.cpp
  catalogue/catalogue_block.cpp
  catalogue/language_pack.cpp
)
list(APPEND WIN32_SOURCES
)
