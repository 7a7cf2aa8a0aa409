# setup_ui_lang3.dll, beside the test programs: a language library with three languages
# whose texts name their own ids (setup_ui_langdll.py), for the tests that check which
# text lands where. The wizard's tests also read the product's Language.dll.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(lang3_rc ${CMAKE_CURRENT_BINARY_DIR}/setup_ui_lang3/setup_ui_lang3.rc)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/setup_ui_lang3)
add_custom_command(OUTPUT ${lang3_rc}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/setup_ui_langdll.py ${lang3_rc}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/setup_ui_langdll.py)
add_library(setup_ui_lang3 SHARED ${lang3_rc})
set_target_properties(setup_ui_lang3 PROPERTIES PREFIX "" LINKER_LANGUAGE C)
target_link_options(setup_ui_lang3 PRIVATE -nostdlib -Wl,--entry=0)
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if(name MATCHES "^setup_ui_")
    add_dependencies(${name} setup_ui_lang3 Language)
  endif()
endforeach()
