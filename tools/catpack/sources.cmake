# The packer's code that the builder links too, so that a translated
# catalogue reaches the stub the same way the English one does.
set(CATPACK_LIB_SOURCES
  source_text.cpp
  messages.cpp
  dialog_template.cpp
  dialog_fit.cpp
  translation.cpp
  catalogue_pack.cpp)
list(TRANSFORM CATPACK_LIB_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
