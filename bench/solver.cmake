if(TARGET qvsolver_core)
  quav_add_bench(bench_solver SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/solver_bench.cpp LIBS qvsolver_core)
endif()
# Job files on the regular grid of the unit square for the whole-process runs beside
# FreeFEM (runs_vs_freefem.sh).
if(TARGET qvsolver_core)
  add_executable(bench_squarejobs ${CMAKE_CURRENT_LIST_DIR}/squarejobs.cpp)
  target_link_libraries(bench_squarejobs PRIVATE qvsolver_core)
  target_include_directories(bench_squarejobs PRIVATE ${CMAKE_SOURCE_DIR}/tests/solver)
endif()
