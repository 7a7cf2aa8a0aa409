# The Deflate decoder's tests compare against zlib (raw deflate output and crc32).
find_package(ZLIB REQUIRED)
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if(name MATCHES "^extractor_(inflate|crc|crypto)_")
    target_link_libraries(${name} PRIVATE ZLIB::ZLIB)
  endif()
endforeach()
