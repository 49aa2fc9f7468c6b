# The editor's main window driven offscreen: key-to-picture latency, opening
# time and memory (bench/velto_ui_bench.sh makes the clip and runs it).
if(TARGET velto_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(bench_velto_ui ${CMAKE_CURRENT_LIST_DIR}/velto_ui_bench.cpp)
  target_link_libraries(bench_velto_ui PRIVATE velto_ui Qt6::Test)
endif()
if(TARGET velto_ui)
  add_executable(velto_ui_shots ${CMAKE_CURRENT_LIST_DIR}/velto_ui_shots.cpp)
  target_link_libraries(velto_ui_shots PRIVATE velto_ui Qt6::Test)
endif()
# The frame view's engine chain alone (source and RGB32 conversion), per frame.
add_executable(bench_velto_ui_chain ${CMAKE_CURRENT_LIST_DIR}/velto_ui_chain.cpp)
target_link_libraries(bench_velto_ui_chain PRIVATE asif)
