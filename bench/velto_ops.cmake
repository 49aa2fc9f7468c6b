# Editor operations on a feature-length project.
add_executable(bench_velto_ops ${CMAKE_CURRENT_LIST_DIR}/velto_ops_bench.cpp)
target_link_libraries(bench_velto_ops PRIVATE velto_core benchmark::benchmark)
