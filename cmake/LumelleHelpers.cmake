# Helpers shared by every folder's CMakeLists.txt.

set(LUMELLE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# lumelle_add_test(<name> SOURCES ... LIBS ... [GUI] [WXMAIN] [SERIAL] [TIMEOUT s])
# One GoogleTest executable registered with CTest. GUI tests get the label
# "gui" so test.sh runs them under Xvfb; the rest run without a display.
# WXMAIN: the test opens windows itself; it gets tests/support's wx main
# (headless log and assert handlers, screenshots) and the precompiled wx headers.
# SERIAL: the test injects input or must not share the display with others.
function(lumelle_add_test name)
  cmake_parse_arguments(T "GUI;WXMAIN;SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WXMAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} lumelle_guitest_main GTest::gtest GTest::gmock)
    lumelle_use_wx_pch(${name})
    set(T_GUI ON)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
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

# lumelle_use_wx_pch(<target>): the target includes the wx GUI headers through
# one precompiled header built once for libraries and once for programs
# (they differ in -fPIC/-fPIE, which a precompiled header must match).
function(lumelle_use_wx_pch target)
  if(NOT LUMELLE_BUILD_GUI)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM lumelle_wxpch_exe)
  else()
    target_precompile_headers(${target} REUSE_FROM lumelle_wxpch_lib)
  endif()
endfunction()

# lumelle_add_catalog(<target> DOMAIN <domain> PO <file>): compiles a program's
# Japanese catalog into bin/locale/ja/LC_MESSAGES/<domain>.mo, checked by
# msgfmt (format strings included), whenever <target> is built.
function(lumelle_add_catalog target)
  cmake_parse_arguments(C "" "DOMAIN;PO" "" ${ARGN})
  find_program(LUMELLE_MSGFMT msgfmt REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/bin/locale/ja/LC_MESSAGES)
  set(out ${dir}/${C_DOMAIN}.mo)
  get_filename_component(po ${C_PO} ABSOLUTE)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${LUMELLE_MSGFMT} --check -o ${out} ${po}
    DEPENDS ${po}
    COMMENT "Japanese catalog ${C_DOMAIN}.mo")
  add_custom_target(${C_DOMAIN}_catalog DEPENDS ${out})
  add_dependencies(${target} ${C_DOMAIN}_catalog)
endfunction()
