# Self-extractors past 4 GiB under Wine (big_archives.py): minutes of run
# time and about 14 GB of disk at the peak, in build/big-archives, removed
# afterwards. Label `big`: `ctest -L big` runs them alone, `ctest -LE big`
# everything else.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
add_wine_test(NAME big_archives COMMAND ${CMAKE_CURRENT_LIST_DIR}/big_archives.py ${CMAKE_BINARY_DIR}/big-archives
  TIMEOUT 3600)
set_tests_properties(big_archives PROPERTIES LABELS big)
