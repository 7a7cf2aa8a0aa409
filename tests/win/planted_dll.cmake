# build/win64/planted/planted.dll: copied by the end-to-end tests under the names of DLLs a
# program might load; it leaves a marker when it is loaded.
add_library(planted SHARED ${CMAKE_CURRENT_LIST_DIR}/planted_dll.c)
set_target_properties(planted PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
