korv_add_benchmark(support_channel_bench
  SOURCES support_channel_bench.cpp
  LIBS runtime_support testing_cellhost)
