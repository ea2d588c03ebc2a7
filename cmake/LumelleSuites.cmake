# Run by ctest when it reads the tests of a folder (TEST_INCLUDE_FILES, see
# lumelle_add_test): one CTest test per GoogleTest suite of a test program,
# "<program>:<suite>", so `ctest -j` spreads the suites over the cores while
# each program starts only once per suite (a sanitized start is not free).
# The list is made again only when the program is newer than it; building
# never runs a test program.

# lumelle_suites(<program file> <program name> <list file> <properties>)
function(lumelle_suites program name list_file properties)
  if(NOT EXISTS "${program}")
    add_test("${name}:NOT_BUILT" "${program}")
    return()
  endif()
  if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${program}" --gtest_list_tests
      OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(code "")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end with '.', a comment
      # may follow ("Suite/Prefix.  # TypeParam = int").
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND code
          "add_test([==[${name}:${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${name}:${suite}]==] PROPERTIES ${properties})\n")
      endif()
    endforeach()
    if(code STREQUAL "")
      set(code "add_test([==[${name}:NO_TESTS]==] [==[${program}]==] --gtest_filter=-*)\n")
    endif()
    file(WRITE "${list_file}" "${code}")
  endif()
  include("${list_file}")
endfunction()
