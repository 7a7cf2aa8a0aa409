# install_bench_driver.exe: the Windows half of bench/install_bench.sh (not a test).
add_executable(install_bench_driver ${CMAKE_CURRENT_LIST_DIR}/install_bench_driver.cpp)
target_link_libraries(install_bench_driver PRIVATE setup_win)
