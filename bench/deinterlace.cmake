# Deinterlacer throughput on a raw clip, driven by deinterlace_bench.sh.
add_executable(deinterlace_throughput ${CMAKE_CURRENT_LIST_DIR}/deinterlace_throughput.cpp)
target_link_libraries(deinterlace_throughput PRIVATE asif)
