# Shared build helpers.

# Warnings for every target of the project; the presets turn them into errors
# (CMAKE_COMPILE_WARNING_AS_ERROR).
function(korv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast>)
endfunction()

# Test programs and test support keep line tables only (-g1): enough for stack traces,
# sanitizer reports and breakpoints by line, and it takes about a third off compiling
# them, which is most of the build.
set(KORV_TEST_COMPILE_OPTIONS $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)

# korv_runtime_library(<target> <exports.map>)
# The link checks of a shared library that the cell host loads: every symbol
# resolved at link time, and only the names of the version script exported.
function(korv_runtime_library target exports)
  target_link_options(${target} PRIVATE "LINKER:--no-undefined" "LINKER:--version-script=${exports}")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${exports})
endfunction()

# korv_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test executable per test file group, registered with CTest case by case.
function(korv_add_gtest name)
  if(NOT KORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  korv_warnings(${name})
  target_compile_options(${name} PRIVATE ${KORV_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests of the cell run-time (the platform layer, the task support, the blocks and
  # both libraries) carry the label "runtime" and build with the target runtime_tests,
  # for the ThreadSanitizer preset.
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(labels "")
  if(dir MATCHES "^(platform/win32|runtime|database|main)/")
    set(labels runtime)
    if(NOT TARGET runtime_tests)
      add_custom_target(runtime_tests)
    endif()
    add_dependencies(runtime_tests ${name})
  endif()
  # Every test of a folder whose tests drive windows or peers carries the label "stress"
  # and one of "windows" and "peers" (a folder's labels: a test can carry only one label
  # through discovery): scripts/stress runs them many times on loaded cores.
  set(stress_labels "")
  if(dir MATCHES "^(modelconfig|database/src/dialogs|platform/mfc|testing/drawn)/")
    set(stress_labels stress windows)
  elseif(dir MATCHES "^(main|testing/cellpeers)/")
    set(stress_labels stress peers)
  endif()
  get_property(folder_labels DIRECTORY PROPERTY LABELS)
  foreach(label IN LISTS stress_labels)
    if(NOT label IN_LIST folder_labels)
      set_property(DIRECTORY APPEND PROPERTY LABELS ${label})
    endif()
  endforeach()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 120 LABELS "${labels}")
endfunction()

# korv_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(korv_add_benchmark name)
  if(NOT KORV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  korv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# korv_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer program, built only with clang (KORV_BUILD_FUZZ); the umbrella
# target korv_fuzzers builds them all. scripts/fuzz runs them.
function(korv_add_fuzzer name)
  if(NOT KORV_BUILD_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(STATUS "${name}: libFuzzer needs clang, not built")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET korv_fuzzers)
    add_custom_target(korv_fuzzers)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  korv_warnings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(korv_fuzzers ${name})
endfunction()
