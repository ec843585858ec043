korv_add_benchmark(win32_bench SOURCES win32_bench.cpp LIBS win32)
