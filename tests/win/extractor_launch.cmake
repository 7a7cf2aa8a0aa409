# extractor_launch_helper.exe, beside the test programs: the command (and the follow-up
# process) that the extractor's launch tests pack into their archives (tests/e2e).
add_executable(extractor_launch_helper ${CMAKE_CURRENT_LIST_DIR}/extractor_launch_helper.cpp)
