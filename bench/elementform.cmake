# The element form beside the difference form: the cost of one Newton iteration of each
# on the same mesh (bench_elementform).
if(TARGET qvsolver_core)
  add_executable(bench_elementform ${CMAKE_CURRENT_LIST_DIR}/elementform_bench.cpp)
  target_link_libraries(bench_elementform PRIVATE qvsolver_core)
  target_include_directories(bench_elementform PRIVATE ${CMAKE_SOURCE_DIR}/tests/solver)
endif()
