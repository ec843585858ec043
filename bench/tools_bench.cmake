# End-to-end runs of the four tools as processes; their paths come in as
# definitions.
korv_add_benchmark(tools_bench SOURCES tools_bench.cpp LIBS testing_scanfile testing_synthetic)
if(TARGET tools_bench)
  target_compile_definitions(tools_bench PRIVATE
    TILTCHECK_PATH="$<TARGET_FILE:tiltcheck>"
    SPANCHECK_PATH="$<TARGET_FILE:spancheck>"
    FLATCHECK_PATH="$<TARGET_FILE:flatcheck>"
    BALLCHECK_PATH="$<TARGET_FILE:ballcheck>")
  add_dependencies(tools_bench tiltcheck spancheck flatcheck ballcheck)
endif()
