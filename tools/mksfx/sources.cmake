# The builder's sources, shared by the Linux build and the Windows cross
# build; each adds its own platform layer (platform_posix.cpp or
# platform_windows.cpp).
set(MKSFX_SOURCES
  file_io.cpp
  pe_image.cpp
  stub_image.cpp
  resource_section.cpp
  icon_file.cpp
  version_info.cpp
  stub_identity.cpp
  settings_block.cpp
  zip_reader.cpp
  entry_checks.cpp
  name_codepage.cpp
  run_option.cpp
  zip_rewrite.cpp
  entry_packing.cpp
  deflate_encoder.cpp
  lzma_encoder.cpp
  worker_count.cpp
  zip_writer.cpp
  folder_zip.cpp
  sfx_build.cpp
  span_build.cpp
  option_value.cpp
  command_line.cpp)
list(TRANSFORM MKSFX_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
