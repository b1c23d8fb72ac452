# The result text of a long transient run: the streamed writer and, for comparison, the
# whole-file writer it replaced (the reference transcription of the tests).
if(TARGET quav_document)
  quav_add_bench(bench_resulttext SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resulttext_bench.cpp LIBS quav_document)
endif()
# The program's own text viewer opening such a listing (offscreen platform), and the
# whole-text window it replaced.
if(TARGET quav_ui)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  add_executable(bench_textviewer ${CMAKE_CURRENT_LIST_DIR}/textviewer_bench.cpp)
  target_link_libraries(bench_textviewer PRIVATE quav_ui Qt6::Test benchmark::benchmark)
endif()
