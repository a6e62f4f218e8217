# Sources of this folder: PURE builds natively and into the stub, WIN32 only into the stub.
list(APPEND PURE_SOURCES
  ui/meter_rules.cpp
  ui/dialog_texts.cpp
  ui/archiver_command.cpp
  ui/run_command.cpp
  ui/folder_removal.cpp
  ui/folder_security.cpp
  ui/private_folder_name.cpp
)
list(APPEND WIN32_SOURCES
  ui/main_dialog.cpp
  ui/meter.cpp
  ui/busy_pump.cpp
  ui/archiver.cpp
  ui/centre_window.cpp
  ui/password_prompt.cpp
  ui/silent_run.cpp
  ui/dialog_front_end.cpp
  ui/private_folder.cpp
  ui/run_program.cpp
)
