# The editor's windows driven offscreen: key-to-picture latency, opening time
# and memory (bench/velto_ui_bench.sh makes the clip and runs it), the Tools
# window's list operations, and the screenshot programs.
if(TARGET velto_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  foreach(program bench_velto_ui:velto_ui_bench velto_ui_shots:velto_ui_shots
                  bench_velto_tools:velto_tools_bench velto_tools_shots:velto_tools_shots)
    string(REPLACE ":" ";" parts ${program})
    list(GET parts 0 target)
    list(GET parts 1 source)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp)
    target_link_libraries(${target} PRIVATE velto_ui Qt6::Test)
  endforeach()
endif()
# The frame view's engine chain alone (source and RGB32 conversion), per frame.
add_executable(bench_velto_ui_chain ${CMAKE_CURRENT_LIST_DIR}/velto_ui_chain.cpp)
target_link_libraries(bench_velto_ui_chain PRIVATE asif)
