korv_add_benchmark(config_view_bench
  SOURCES config_view_bench.cpp
  LIBS database_objects testing_cellhost testing_drawn)
