if(TARGET qvsolver_core)
  quav_add_bench(bench_solver SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/solver_bench.cpp LIBS qvsolver_core)
endif()
