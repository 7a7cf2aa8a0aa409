# build/win64/versions/<name>.dll: small DLLs whose version resources the file-installation
# tests compare (FileVersion and a 0405/04E2 translation, except "nover", which has none).
set(PARVANE_VERSION_DLLS "v2000:2,0,0,0:2.0.0.0" "v1999:1,9,9,9:1.9.9.9" "v1000:1,0,0,0:1.0.0.0"
    "v1000b:1,0,0,0:1.0.0.0")
foreach(layout ${PARVANE_VERSION_DLLS})
  string(REPLACE ":" ";" parts ${layout})
  list(GET parts 0 VER_NAME)
  list(GET parts 1 VER_NUMBERS)
  list(GET parts 2 VER_TEXT)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/setup_install_version.rc.in
                 ${CMAKE_BINARY_DIR}/versions/src/${VER_NAME}.rc @ONLY)
  add_library(ver_${VER_NAME} SHARED ${CMAKE_CURRENT_LIST_DIR}/setup_install_version_dll.c
              ${CMAKE_BINARY_DIR}/versions/src/${VER_NAME}.rc)
  set_target_properties(ver_${VER_NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${VER_NAME}
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/versions
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/versions)
  list(APPEND PARVANE_VERSION_TARGETS ver_${VER_NAME})
endforeach()
add_library(ver_nover SHARED ${CMAKE_CURRENT_LIST_DIR}/setup_install_version_dll.c)
set_target_properties(ver_nover PROPERTIES PREFIX "" OUTPUT_NAME nover
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/versions
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/versions)
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if(name MATCHES "^setup_install_")
    add_dependencies(${name} ${PARVANE_VERSION_TARGETS} ver_nover)
  endif()
endforeach()
