# Mesh job: the whole mesher on the unit square at about 1k, 10k and 100k grid points.
if(TARGET quav_mesh)
  quav_add_bench(bench_meshjob SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshjob_bench.cpp LIBS quav_mesh quav_test_support)
endif()
