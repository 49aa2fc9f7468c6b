# Collector-style runs of the field-matching chains (see fieldmatch_bench.sh).
add_executable(fieldmatch_bench ${CMAKE_CURRENT_LIST_DIR}/fieldmatch_bench.cpp)
target_link_libraries(fieldmatch_bench PRIVATE asif)
