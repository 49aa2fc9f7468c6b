# Sequential and random decoding: engine vs FFMS2 directly (run through decode_bench.sh).
pkg_check_modules(BENCH_FFMS2 REQUIRED IMPORTED_TARGET ffms2)
add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp)
target_link_libraries(decode_bench PRIVATE asif PkgConfig::BENCH_FFMS2)
