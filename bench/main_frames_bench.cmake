korv_add_benchmark(main_frames_bench
  SOURCES main_frames_bench.cpp
  LIBS testing_cellpeers testing_alloc)
if(TARGET main_frames_bench)
  target_compile_definitions(main_frames_bench PRIVATE MAIN_LIBRARY_PATH="$<TARGET_FILE:main>")
  add_dependencies(main_frames_bench main)
endif()
