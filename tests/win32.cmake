# Win32 test programs: the driver that works windows for the end-to-end tests,
# and the programs it is tested against. They may use the C runtime; linked
# statically so they run under Wine without extra DLLs.
enable_language(RC)
set(TEST_PROGRAM_LINK_OPTIONS -static -static-libgcc -static-libstdc++)

add_executable(driver ${CMAKE_SOURCE_DIR}/tests/driver/driver.cpp)
target_compile_options(driver PRIVATE -Wall -Wextra)
target_link_options(driver PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})
target_link_libraries(driver PRIVATE user32 gdi32 shell32)

add_executable(msgbox-probe WIN32 ${CMAKE_SOURCE_DIR}/tests/driver/msgbox_probe.cpp)
target_compile_options(msgbox-probe PRIVATE -Wall -Wextra)
target_link_options(msgbox-probe PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})
target_link_libraries(msgbox-probe PRIVATE user32 shell32)

add_executable(dialog-probe WIN32 ${CMAKE_SOURCE_DIR}/tests/driver/dialog_probe.cpp
  ${CMAKE_SOURCE_DIR}/tests/driver/dialog_probe.rc)
target_compile_options(dialog-probe PRIVATE -Wall -Wextra)
target_link_options(dialog-probe PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})
target_link_libraries(dialog-probe PRIVATE user32)

add_executable(system-probe ${CMAKE_SOURCE_DIR}/tests/driver/system_probe.cpp)
target_compile_options(system-probe PRIVATE -Wall -Wextra)
target_link_options(system-probe PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})

add_executable(archiver-standin WIN32 ${CMAKE_SOURCE_DIR}/tests/driver/archiver_standin.cpp)
target_compile_options(archiver-standin PRIVATE -Wall -Wextra)
target_link_options(archiver-standin PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})

add_executable(call-order-probe ${CMAKE_SOURCE_DIR}/tests/driver/call_order_probe.cpp)
target_compile_options(call-order-probe PRIVATE -Wall -Wextra)
target_link_options(call-order-probe PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})

add_executable(installer-standin WIN32 ${CMAKE_SOURCE_DIR}/tests/driver/installer_standin.cpp)
target_compile_options(installer-standin PRIVATE -Wall -Wextra)
target_link_options(installer-standin PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})

add_executable(installer-standin-console ${CMAKE_SOURCE_DIR}/tests/driver/installer_standin.cpp)
target_compile_definitions(installer-standin-console PRIVATE STANDIN_CONSOLE)
target_compile_options(installer-standin-console PRIVATE -Wall -Wextra)
target_link_options(installer-standin-console PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})

add_executable(security-probe ${CMAKE_SOURCE_DIR}/tests/driver/security_probe.cpp
  ${CMAKE_SOURCE_DIR}/ui/folder_security.cpp ${CMAKE_SOURCE_DIR}/base/bytes.cpp)
target_include_directories(security-probe PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(security-probe PRIVATE -Wall -Wextra)
target_link_options(security-probe PRIVATE ${TEST_PROGRAM_LINK_OPTIONS})
