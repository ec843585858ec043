korv_add_benchmark(config_dialog_bench
  SOURCES config_dialog_bench.cpp
  LIBS database_objects testing_cellhost mfctest)
