# The domain editor of the interactive program: drawing the figure and the mesh, the
# canvas repainted, a rubber band moved (offscreen platform).
if(TARGET quav_ui AND TARGET quav_mesh)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  add_executable(bench_domain ${CMAKE_CURRENT_LIST_DIR}/domain_bench.cpp)
  target_link_libraries(bench_domain PRIVATE quav_ui quav_mesh quav_test_support Qt6::Test benchmark::benchmark)
endif()
