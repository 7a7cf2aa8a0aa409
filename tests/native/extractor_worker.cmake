# The worker's tests build their archives' Deflate streams and CRCs with zlib.
if(TARGET extractor_worker_test)
  find_package(ZLIB REQUIRED)
  target_link_libraries(extractor_worker_test PRIVATE ZLIB::ZLIB)
endif()
