# The interactive program: opening a large document up to the shown window, and typing
# in a long script page (offscreen platform).
if(TARGET quav_ui AND TARGET quav_mesh)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
  target_link_libraries(bench_ui PRIVATE quav_ui quav_mesh quav_test_support Qt6::Test benchmark::benchmark)
endif()
