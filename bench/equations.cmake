if(TARGET quav_equations)
  quav_add_bench(bench_equations SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/equations_bench.cpp
                 LIBS quav_equations)
endif()
