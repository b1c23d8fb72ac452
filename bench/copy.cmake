# The Copy command of the MESH page: many copies of a small selection (shift, rotation).
if(TARGET workbench)
  quav_add_bench(bench_copy SOURCES ${CMAKE_CURRENT_LIST_DIR}/copy_bench.cpp LIBS workbench quav_test_support)
endif()
