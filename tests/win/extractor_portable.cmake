# Tests of portable extractor code that need nothing but gtest run in the Windows build too,
# built from their one source in tests/native (the compiler and C runtime differ there).
foreach(name extractor_inflate_model_test extractor_paths_test extractor_zipdir_test)
  parvane_libs_for(${name} libs)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/../native/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${libs} ${PARVANE_GTEST})
  # Registered like the tests of this folder: case by case under wine64, in a folder of its own.
  set(work ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${work})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${work} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 300 PROPERTIES TIMEOUT 180 RESOURCE_LOCK ${name})
endforeach()
