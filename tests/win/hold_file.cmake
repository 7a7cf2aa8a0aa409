# build/win64/hold/hold_file.exe: holds a file open without sharing while the end-to-end tests
# install over it.
add_executable(hold_file ${CMAKE_CURRENT_LIST_DIR}/hold_file.c)
set_target_properties(hold_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/hold)
