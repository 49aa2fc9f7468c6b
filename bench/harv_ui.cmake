# The collector's windows: preview latency of the configuration dialogs and a
# run started from the main window (see harv_ui_bench.sh).
if(TARGET harv_ui)
  add_executable(harv_ui_bench ${CMAKE_CURRENT_LIST_DIR}/harv_ui_bench.cpp)
  target_link_libraries(harv_ui_bench PRIVATE harv_ui)
endif()
