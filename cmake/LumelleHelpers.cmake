# Helpers shared by every folder's CMakeLists.txt.

set(LUMELLE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# lumelle_add_test(<name> SOURCES ... LIBS ... [GUI] [SERIAL] [TIMEOUT s])
# One GoogleTest executable registered with CTest. GUI tests get the label
# "gui" so test.sh runs them under Xvfb; the rest run without a display.
function(lumelle_add_test name)
  cmake_parse_arguments(T "GUI;SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE LUMELLE_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}/bin")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(labels core)
  if(T_GUI)
    set(labels gui)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "LUMELLE_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}/bin")
  if(T_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# lumelle_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program
# (or a timed program when it brings its own main).
function(lumelle_add_bench name)
  cmake_parse_arguments(B "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  if(B_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  else()
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()

# Adds every direct sub-folder of the current folder that has a
# CMakeLists.txt, so parallel work on separate folders never edits one list.
function(lumelle_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
