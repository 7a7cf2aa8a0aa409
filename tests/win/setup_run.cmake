# setup_run_marker.exe, beside the test programs: the program that the run-at-the-end tests
# start (it leaves a marker file with its command line and exits with a chosen code).
add_executable(setup_run_marker ${CMAKE_CURRENT_LIST_DIR}/setup_run_marker.cpp)
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if(name MATCHES "^setup_run_")
    add_dependencies(${name} setup_run_marker)
  endif()
endforeach()
