korv_add_benchmark(database_files_bench
  SOURCES database_files_bench.cpp
  LIBS database_objects testing_cellhost)
