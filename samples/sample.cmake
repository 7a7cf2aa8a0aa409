# The sample installation set, made in the native build: build/sample/ (beside native/)
# receives setup.pak (packed by the freshly built parvane from samples/setup.manifest, with
# the 32-bit uninstaller build/win32/unsetup.exe: scripts/build makes build/win32 first),
# setup.iss and the licence and readme texts. Included from the root CMakeLists.txt.
if(NOT WIN32 AND NOT PARVANE_FUZZ AND NOT PARVANE_BENCH)
  set(PARVANE_SAMPLE_SRC ${CMAKE_SOURCE_DIR}/samples)
  set(PARVANE_SAMPLE_OUT ${CMAKE_BINARY_DIR}/../sample)
  file(GLOB_RECURSE PARVANE_SAMPLE_FILES CONFIGURE_DEPENDS ${PARVANE_SAMPLE_SRC}/files/*)
  set(PARVANE_SAMPLE_TEXTS setup.iss licence.txt readme.txt)

  set(copied)
  foreach(text ${PARVANE_SAMPLE_TEXTS})
    add_custom_command(
      OUTPUT ${PARVANE_SAMPLE_OUT}/${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PARVANE_SAMPLE_OUT}
      COMMAND ${CMAKE_COMMAND} -E copy ${PARVANE_SAMPLE_SRC}/${text} ${PARVANE_SAMPLE_OUT}/${text}
      DEPENDS ${PARVANE_SAMPLE_SRC}/${text}
      COMMENT "Sample: ${text}"
      VERBATIM)
    list(APPEND copied ${PARVANE_SAMPLE_OUT}/${text})
  endforeach()

  add_custom_command(
    OUTPUT ${PARVANE_SAMPLE_OUT}/setup.pak
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PARVANE_SAMPLE_OUT}
    COMMAND $<TARGET_FILE:parvane> pak create ${PARVANE_SAMPLE_SRC}/setup.manifest
            ${PARVANE_SAMPLE_OUT}/setup.pak
    DEPENDS parvane ${PARVANE_SAMPLE_SRC}/setup.manifest ${PARVANE_SAMPLE_FILES}
            ${CMAKE_SOURCE_DIR}/build/win32/unsetup.exe
            ${PARVANE_SAMPLE_SRC}/licence.txt ${PARVANE_SAMPLE_SRC}/readme.txt
    COMMENT "Sample: packing setup.pak"
    VERBATIM)

  add_custom_target(sample ALL DEPENDS ${PARVANE_SAMPLE_OUT}/setup.pak ${copied})
endif()
