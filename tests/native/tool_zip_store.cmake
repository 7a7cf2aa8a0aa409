# The stored ZIP writer's test checks its CRCs against zlib's.
find_package(ZLIB REQUIRED)
target_link_libraries(tool_zip_store_test PRIVATE ZLIB::ZLIB)
