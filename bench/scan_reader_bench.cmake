korv_add_benchmark(scan_reader_bench
  SOURCES scan_reader_bench.cpp
  LIBS toolkit_scan testing_scanfile)
