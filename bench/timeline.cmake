# The metric timeline's redraw on a 200,000-frame project.
if(TARGET velto_ui)
  add_executable(bench_timeline ${CMAKE_CURRENT_LIST_DIR}/timeline_bench.cpp)
  target_link_libraries(bench_timeline PRIVATE velto_ui benchmark::benchmark)
endif()
