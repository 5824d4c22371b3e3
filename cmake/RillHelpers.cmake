# Shared build helpers.

# rill_add_tests(LIBS lib... [ENV VAR=value...] [WORKING_DIRECTORY dir])
# Every *_test.cpp file in the calling folder becomes one GoogleTest
# executable, named after the file, linked with LIBS and registered with CTest.
function(rill_add_tests)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "LIBS;ENV" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  foreach(src IN LISTS test_sources)
    get_filename_component(name "${src}" NAME_WE)
    add_executable(${name} "${src}")
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
      RILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RILL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY "${T_WORKING_DIRECTORY}"
      PROPERTIES ENVIRONMENT "${T_ENV}")
  endforeach()
endfunction()

# rill_add_fuzzer(NAME name SOURCES src... LIBS lib... [SEEDS dir] [SECONDS n])
# A libFuzzer harness, run for a few seconds as a CTest test.
function(rill_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SEEDS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus")
  file(MAKE_DIRECTORY "${corpus}")
  set(dirs "${corpus}")
  if(F_SEEDS)
    list(APPEND dirs "${F_SEEDS}")
  endif()
  # Harness names already say what they are; the test name adds "fuzz_" once.
  string(REGEX REPLACE "^fuzz_" "" short_name "${F_NAME}")
  add_test(NAME fuzz_${short_name}
    COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -rss_limit_mb=4096 -timeout=10 ${dirs}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# Sub-directories may be added while the tree grows; only those with a
# CMakeLists.txt are built.
function(rill_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
