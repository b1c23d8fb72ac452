# The Poisson problem through the solver, phase by phase (bench_poisson), and the script
# that runs it beside FreeFEM on the same problem (poisson_vs_freefem.sh).
if(TARGET qvsolver_core)
  add_executable(bench_poisson ${CMAKE_CURRENT_LIST_DIR}/poisson_bench.cpp)
  target_link_libraries(bench_poisson PRIVATE qvsolver_core)
  target_include_directories(bench_poisson PRIVATE ${CMAKE_SOURCE_DIR}/tests/solver)
endif()
