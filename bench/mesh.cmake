# Mesh generator: the rough mesh of boundaries with many division points.
if(TARGET quav_mesh)
  quav_add_bench(bench_mesh SOURCES ${CMAKE_CURRENT_LIST_DIR}/mesh_bench.cpp LIBS quav_mesh quav_test_support)
endif()
