# setup_ui_host.exe, beside the test programs: shows the wizard for an installation set
# as the main window does, for the end-to-end tests of the wizard (not a test itself).
add_executable(setup_ui_host ${CMAKE_CURRENT_LIST_DIR}/setup_ui_host.cpp)
target_link_libraries(setup_ui_host PRIVATE setup_win)
add_dependencies(setup_ui_host setup_ui_lang3 Language wdrive)
