# Run by ctest when it reads the tests of a folder (TEST_INCLUDE_FILES, see
# lumelle_add_test): one CTest test per GoogleTest suite of a test program,
# "<program>:<suite>", so `ctest -j` spreads the suites over the cores while
# each program starts only once per suite (a sanitized start is not free).
# The list is made again only when the program, or the file that asks for
# it, is newer than it; building never runs a test program.

# lumelle_suites(<program file> <program name> <list file> <properties> <serial>)
# serial: the suites that inject input, "*" for all; they hold a lock of
# CTest's, so they run one at a time among themselves.
function(lumelle_suites program name list_file properties serial)
  if(NOT EXISTS "${program}")
    add_test("${name}:NOT_BUILT" "${program}")
    return()
  endif()
  # Made again too when the file calling this (its properties) or this file
  # changed.
  if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}" OR
     "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${list_file}" OR
     "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${program}" --gtest_list_tests
      OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(code "")
    set(found "")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end with '.', a comment
      # may follow ("Suite/Prefix.  # TypeParam = int").
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND found "${suite}")
        set(suite_properties "${properties}")
        # list(FIND), not IN_LIST: ctest reads this file without policies.
        list(FIND serial "${suite}" at)
        # The serial suites run one after another, so together they are the
        # longest path of a parallel run: a high cost makes ctest start the
        # next of them as soon as the lock is free, not when others are done.
        if(serial STREQUAL "*" OR at GREATER -1)
          string(APPEND suite_properties " RESOURCE_LOCK lumelle_injected_input COST 1000")
        endif()
        string(APPEND code
          "add_test([==[${name}:${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${name}:${suite}]==] PROPERTIES ${suite_properties})\n")
      endif()
    endforeach()
    # A serial suite misnamed would run beside the others unseen.
    foreach(suite IN LISTS serial)
      list(FIND found "${suite}" at)
      if(NOT suite STREQUAL "*" AND at EQUAL -1)
        message(FATAL_ERROR "${name}: no suite ${suite} to run serially")
      endif()
    endforeach()
    if(code STREQUAL "")
      set(code "add_test([==[${name}:NO_TESTS]==] [==[${program}]==] --gtest_filter=-*)\n")
    endif()
    file(WRITE "${list_file}" "${code}")
  endif()
  include("${list_file}")
endfunction()
