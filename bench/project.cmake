# Project file and frame map speed.
add_executable(project_bench ${CMAKE_CURRENT_LIST_DIR}/project_bench.cpp)
target_link_libraries(project_bench PRIVATE velto_core benchmark::benchmark)
