# The language library test reads build/win64/Language.dll (this build's machine) and
# build/win64/langtest/other/Language.dll (the other machine, made from the same table) and
# compares both with the table itself, copied to build/win64/langtest/texts.txt.
if(PARVANE_LANGUAGE_MACHINE STREQUAL "x64")
  set(other_machine x86)
else()
  set(other_machine x64)
endif()
set(langtest ${CMAKE_BINARY_DIR}/langtest)
parvane_language_library(${langtest}/other/Language.dll ${other_machine})
add_custom_command(OUTPUT ${langtest}/texts.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PARVANE_LANGUAGE_DIR}/texts.txt ${langtest}/texts.txt
  DEPENDS ${PARVANE_LANGUAGE_DIR}/texts.txt
  VERBATIM)
add_custom_target(langtest_files DEPENDS ${langtest}/other/Language.dll ${langtest}/texts.txt)
add_dependencies(setup_language_dll_test Language langtest_files)
