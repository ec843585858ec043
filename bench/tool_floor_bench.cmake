# The four tools side by side with the lean floor programs of floor/, all run
# as processes; the paths come in as definitions.
if(KORV_BUILD_BENCH)
  foreach(floor IN ITEMS plane_floor ball_floor)
    add_executable(${floor} floor/${floor}.cpp)
    korv_warnings(${floor})
  endforeach()
endif()
korv_add_benchmark(tool_floor_bench SOURCES tool_floor_bench.cpp LIBS testing_scanfile testing_synthetic)
if(TARGET tool_floor_bench)
  target_compile_definitions(tool_floor_bench PRIVATE
    TILTCHECK_PATH="$<TARGET_FILE:tiltcheck>"
    SPANCHECK_PATH="$<TARGET_FILE:spancheck>"
    FLATCHECK_PATH="$<TARGET_FILE:flatcheck>"
    BALLCHECK_PATH="$<TARGET_FILE:ballcheck>"
    PLANE_FLOOR_PATH="$<TARGET_FILE:plane_floor>"
    BALL_FLOOR_PATH="$<TARGET_FILE:ball_floor>")
  add_dependencies(tool_floor_bench tiltcheck spancheck flatcheck ballcheck plane_floor ball_floor)
endif()
