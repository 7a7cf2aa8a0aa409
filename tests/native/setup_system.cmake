# The portable parts of setup's system integration (setup/system/ without _win.cpp: command
# lines, registry key parsing and value conversions, shortcut and association names) are
# compiled into setup_win for the program; the native tests of those parts get them here.
file(GLOB PARVANE_SYSTEM_PORTABLE CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/setup/system/CommandLine.cpp
     ${CMAKE_SOURCE_DIR}/setup/system/RegistryValues.cpp
     ${CMAKE_SOURCE_DIR}/setup/system/ShortCutName.cpp
     ${CMAKE_SOURCE_DIR}/setup/system/AssociateName.cpp)
add_library(setup_system_portable STATIC ${PARVANE_SYSTEM_PORTABLE})
target_link_libraries(setup_system_portable PUBLIC setup_core)
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if(name MATCHES "^setup_(system|registry|group|shortcut|associate|run|cmdline)_")
    target_link_libraries(${name} PRIVATE setup_system_portable)
  endif()
endforeach()
