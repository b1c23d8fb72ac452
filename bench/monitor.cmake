# A job run in the interactive program's execution monitor as a whole process, timed
# beside qvdriver's console form (monitor_vs_driver.sh).
if(TARGET quav_ui)
  add_executable(bench_monitor ${CMAKE_CURRENT_LIST_DIR}/monitor_bench.cpp)
  target_link_libraries(bench_monitor PRIVATE quav_ui)
  if(TARGET qvsolver)
    add_dependencies(bench_monitor qvsolver)
  endif()
endif()
