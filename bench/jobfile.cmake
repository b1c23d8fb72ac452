if(TARGET quav_equations)
  quav_add_bench(bench_jobfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jobfile_bench.cpp LIBS quav_equations)
endif()
