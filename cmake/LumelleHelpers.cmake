# Helpers shared by every folder's CMakeLists.txt.
#
# Libraries and their headers
# ---------------------------
# Every header is included with its folder prefix ("os/fileio.h",
# "shared/datafolder.h", "manager/core/panelstatus.h", "tests/support/x.h").
# No target exports the repository root. Each library declares the prefix of
# its headers (INCLUDE_AS) and gets a generated include root of its own,
# <build>/include/<target>/, holding one link per header of that library
# under the prefix:
#
#   <build>/include/lumelle_os/os/fileio.h -> <source>/platform/os/fileio.h
#
# So a target reaches a header only through the library that owns it (link
# the library, or the include fails), a sub-folder that is a library of its
# own (shared/gui, pluginhost/pluginlist) is not exported by its parent,
# and every include keeps its spelling. The links are made afresh at each
# configure; a header added to a folder is picked up by the next build.
#
# Layers
# ------
# A library is a core unless declared GUI. A core links wx::base at most:
# lumelle_check_targets (called last by the top-level CMakeLists.txt) fails
# the configure when a core, or a test labelled core, reaches wx::gui or a
# wx GUI library through any chain of links. GUI targets use the precompiled
# wx headers; the same check fails when a target links wx::gui itself without
# them. It also fails when a library of this tree was not declared with
# lumelle_add_library, or a source file of the tree belongs to no target, so
# nothing is skipped silently.
#
# Ranks
# -----
# Every target takes the rank of the top-level folder it is declared in
# (LUMELLE_RANK_FOLDERS; targets of the top-level CMakeLists.txt have rank 1).
# A target links libraries of its own rank or a lower one only:
# lumelle_check_targets fails the configure on a link to a higher rank and
# names both ends. lumelle_add_library fails in a folder that has no rank.
# The top-level CMakeLists.txt adds the folders in rank order.
#
#   rank  folders                                   what
#   1     platform/                                 os, oswx, plug-in interface, imaging kit
#   2     shared/                                   shared support library (and shared/gui)
#   3     dlls/                                     our versions of the outside DLLs
#   4     archive/ crash/ pluginhost/ feedshared/   libraries several programs share
#   5     manager/ plugin-ftppush/ monitor/         the programs
#         scheduler/ console/ inputwatch/
#         previewer/ feededitor/ feedviewer/ tools/
#   6     tests/ bench/                             tests, stand-ins, benchmarks
#
# The programs of rank 5 link none of each other's libraries: what two of
# them use sits in a library of a lower rank (feedshared/ for the feed
# editor and viewer).
#
# Inside a folder whose libraries are ranked too (LUMELLE_LIBRARY_RANKS), a
# library links only libraries of that folder with a lower rank than its
# own, so no two of them link each other and none links one above it. Every
# library of such a folder has a rank there; its programs may link any.
#
#   manager/  1  lumelle_manager_doc       the document and its files
#             2  lumelle_manager_dist      the distribution road
#             2  lumelle_manager_panels    the panel tree and the dialogs' rules
#             3  lumelle_manager_commands  commands to viewer PCs, their files
#             4  lumelle_manager_core      the program object and its start-up
#             5  lumelle_timechart_core    the time chart's model
#             6  lumelle_timechart_ui      the time chart's windows
#             7  lumelle_manager_ui        the program's windows

set(LUMELLE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(LUMELLE_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# <top-level folder>=<rank> (the table above); "" is the top level itself.
set(LUMELLE_RANK_FOLDERS
  =1 platform=1
  shared=2
  dlls=3
  archive=4 crash=4 pluginhost=4 feedshared=4
  manager=5 plugin-ftppush=5 monitor=5 scheduler=5 console=5 inputwatch=5 previewer=5
  feededitor=5 feedviewer=5 tools=5
  tests=6 bench=6)
set(LUMELLE_RANK_NAMES "platform layer" "shared library" "outside DLLs" "shared by programs" programs tests)
set(LUMELLE_PROGRAM_RANK 5)

# <library>=<rank inside its top-level folder> (the second table above).
set(LUMELLE_LIBRARY_RANKS
  lumelle_manager_doc=1
  lumelle_manager_dist=2 lumelle_manager_panels=2
  lumelle_manager_commands=3
  lumelle_manager_core=4
  lumelle_timechart_core=5
  lumelle_timechart_ui=6
  lumelle_manager_ui=7)
set(LUMELLE_RANKED_LIBRARY_FOLDERS manager)

# Sets <out> to the rank of <target> inside its top-level folder ("" when
# it has none).
function(_lumelle_library_rank target out)
  set(rank "")
  foreach(entry IN LISTS LUMELLE_LIBRARY_RANKS)
    if(entry MATCHES "^([^=]*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL target)
      set(rank ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} "${rank}" PARENT_SCOPE)
endfunction()

# Sets <out> to the rank of the source folder <dir> ("" when it has none) and
# <folder_out> to its top-level folder.
function(_lumelle_rank dir out folder_out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(rank "")
  foreach(entry IN LISTS LUMELLE_RANK_FOLDERS)
    if(entry MATCHES "^([^=]*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL top)
      set(rank ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} "${rank}" PARENT_SCOPE)
  set(${folder_out} "${top}" PARENT_SCOPE)
endfunction()

# "<target> (rank <n>, <name>: <folder>/)" for the messages of the rank check.
function(_lumelle_rank_label target rank out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  math(EXPR index "${rank} - 1")
  list(GET LUMELLE_RANK_NAMES ${index} name)
  set(${out} "${target} (rank ${rank}, ${name}: ${rel}/)" PARENT_SCOPE)
endfunction()

# lumelle_export_headers(<target> <PUBLIC|INTERFACE|PRIVATE> <prefix> [<header>...])
# Gives <target> the include root <build>/include/<target> with a link to
# each header under <prefix>/. Without headers: every *.h of the current
# source folder (not of its sub-folders).
function(lumelle_export_headers target scope prefix)
  set(headers ${ARGN})
  if(NOT headers)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
      ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT headers)
    message(FATAL_ERROR "${target}: no headers to export as ${prefix}/ in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(root ${LUMELLE_INCLUDE_ROOTS}/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  foreach(header IN LISTS headers)
    get_filename_component(source ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${target}: header ${source} does not exist")
    endif()
    get_filename_component(leaf ${header} NAME)
    file(CREATE_LINK ${source} ${root}/${prefix}/${leaf} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# lumelle_add_library(<name> [STATIC|SHARED|MODULE|OBJECT|INTERFACE] [GUI]
#                     [INCLUDE_AS <prefix> [HEADERS <header>...]]
#                     [SOURCES <file>...] [PUBLIC <dep>...] [PRIVATE <dep>...])
# One library of the suite (STATIC by default): its sources and its
# dependencies listed explicitly, its headers exported under <prefix>
# (HEADERS: only those; default every *.h of the folder). GUI: a library
# that may link wx::gui; it is compiled with the precompiled wx headers.
function(lumelle_add_library name)
  cmake_parse_arguments(L "STATIC;SHARED;MODULE;OBJECT;INTERFACE;GUI" "INCLUDE_AS"
    "HEADERS;SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumelle_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  _lumelle_rank(${CMAKE_CURRENT_SOURCE_DIR} rank folder)
  if(NOT rank)
    message(FATAL_ERROR "lumelle_add_library(${name}): the folder ${folder}/ has no rank; "
      "give it one in LUMELLE_RANK_FOLDERS (cmake/LumelleHelpers.cmake)")
  endif()
  set(type STATIC)
  foreach(t SHARED MODULE OBJECT INTERFACE)
    if(L_${t})
      set(type ${t})
    endif()
  endforeach()
  if(type STREQUAL "INTERFACE")
    if(L_SOURCES OR L_PRIVATE)
      message(FATAL_ERROR "lumelle_add_library(${name}): an INTERFACE library has no SOURCES or PRIVATE")
    endif()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  else()
    if(NOT L_SOURCES)
      message(FATAL_ERROR "lumelle_add_library(${name}): list its SOURCES")
    endif()
    add_library(${name} ${type} ${L_SOURCES})
    set(scope PUBLIC)
  endif()
  if(L_INCLUDE_AS)
    lumelle_export_headers(${name} ${scope} ${L_INCLUDE_AS} ${L_HEADERS})
  elseif(L_HEADERS)
    message(FATAL_ERROR "lumelle_add_library(${name}): HEADERS needs INCLUDE_AS <prefix>")
  endif()
  if(L_PUBLIC)
    target_link_libraries(${name} ${scope} ${L_PUBLIC})
  endif()
  if(L_PRIVATE)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE})
  endif()
  if(L_GUI)
    set_property(TARGET ${name} PROPERTY LUMELLE_LAYER gui)
    if(NOT type STREQUAL "INTERFACE")
      lumelle_use_wx_pch(${name})
    endif()
  else()
    set_property(TARGET ${name} PROPERTY LUMELLE_LAYER core)
  endif()
endfunction()

# lumelle_add_test(<name> SOURCES ... LIBS ... [GUI] [WXMAIN] [SERIAL]
#                  [SERIAL_SUITES <suite>...] [TIMEOUT s] [ENVIRONMENT VAR=value...])
# One GoogleTest program. Each of its suites is a CTest test of its own,
# "<name>:<suite>" (listed when ctest starts, so building never runs them),
# so `ctest -j` spreads them over the cores. GUI tests get the label "gui" so
# test.sh runs them under Xvfb; the rest get "core", run without a display
# and must not link wx::gui.
# WXMAIN: the test opens windows itself; it gets tests/support's wx main
# (headless log and assert handlers, screenshots). A test that links the wx
# GUI (through any of LIBS) is compiled with the precompiled wx headers.
# SERIAL: every suite of the test injects input, so each runs one at a time
# with the other suites that inject input (timing of keys and clicks stays
# that of a test alone among them); SERIAL_SUITES: only the suites named
# ("Suite", or "Prefix/Suite" for a parameterised one) do. Every window test
# runs on an X server of its own (tests/support/xdisplay.h), so the suites
# without injected input run beside them, and a suite that only needs a
# display or a window manager to itself is not serial.
# ENVIRONMENT: variables every suite of the program runs with (a CTest test
# named <name> does not exist, so set_property(TEST <name>) cannot set them).
# Every test process runs in a private HOME, XDG data, config, cache and
# runtime folders and LUMELLE_RUNTIME_DIR, made by the tests' main and
# removed when it ends (tests/support/testmain.cpp).
# Headers in the test's own folder are included as "<folder>/x.h"
# ("tests/crash/crashprobe.h").
function(lumelle_add_test name)
  cmake_parse_arguments(T "GUI;WXMAIN;SERIAL" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;SERIAL_SUITES"
                        ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumelle_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_WXMAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} lumelle_guitest_main GTest::gtest GTest::gmock)
    set(T_GUI ON)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} lumelle_testmain GTest::gtest GTest::gmock)
  endif()
  set(seen)
  _lumelle_gui_chain(${name} seen chain)
  if(chain)
    lumelle_use_wx_pch(${name})
  endif()
  file(GLOB own_headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(own_headers)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    lumelle_export_headers(${name} PRIVATE ${folder})
  endif()
  target_compile_definitions(${name} PRIVATE LUMELLE_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}/bin")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(label core)
  if(T_GUI)
    set(label gui)
  endif()
  set_property(TARGET ${name} PROPERTY LUMELLE_LAYER test-${label})
  set(environment
    "LUMELLE_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}/bin;LUMELLE_TEST_SCRATCH=${CMAKE_BINARY_DIR}/testscratch")
  if(T_GUI)
    # Each window test process on an X server of its own (tests/support/xdisplay.h).
    list(APPEND environment "LUMELLE_TEST_OWN_DISPLAY=1")
  endif()
  list(APPEND environment ${T_ENVIRONMENT})
  set(properties "LABELS ${label} TIMEOUT ${T_TIMEOUT} WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] ENVIRONMENT [==[${environment}]==]")
  # The suites that take the lock of injected input: all ("*") or those named.
  set(serial "${T_SERIAL_SUITES}")
  if(T_SERIAL)
    set(serial "*")
  endif()
  # One CTest test per suite, listed when ctest starts (cmake/LumelleSuites.cmake).
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${CMAKE_SOURCE_DIR}/cmake/LumelleSuites.cmake]==])
lumelle_suites([==[$<TARGET_FILE:${name}>]==] ${name} [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==] [===[${properties}]===] [==[${serial}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# lumelle_add_bench(<name> SOURCES ... LIBS ... [OWN_MAIN] [SMOKE <arg>...]):
# a Google Benchmark program (or a timed program when it brings its own
# main). It belongs to the target "benchmarks", and CI runs it once for a
# moment (scripts/bench-smoke, from the list benchmarks.txt in the build
# folder) with LUMELLE_BENCH_SMOKE=1 and the SMOKE arguments, so no
# benchmark rots or crashes unseen. A Google Benchmark program's smoke run
# takes each benchmark's shortest time; a program of its own main keeps its
# smoke run short itself (benchsupport::SmokeRun()).
function(lumelle_add_bench name)
  cmake_parse_arguments(B "OWN_MAIN" "" "SOURCES;LIBS;SMOKE" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE lumelle_bench_support)
  if(B_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  else()
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    list(PREPEND B_SMOKE --benchmark_min_time=0.000001)
  endif()
  add_dependencies(benchmarks ${name})
  list(JOIN B_SMOKE " " smoke)
  set_property(GLOBAL APPEND_STRING PROPERTY LUMELLE_BENCHES "${name} ${smoke}\n")
endfunction()

# Adds every direct sub-folder of the current folder that has a
# CMakeLists.txt, so parallel work on separate folders never edits one list.
# A sub-folder with C or C++ files but no CMakeLists.txt fails the configure.
function(lumelle_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${child})
    else()
      file(GLOB_RECURSE code ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
      if(code)
        message(FATAL_ERROR "${dir} holds code but no CMakeLists.txt")
      endif()
    endif()
  endforeach()
endfunction()

# lumelle_use_wx_pch(<target>): the target includes the wx GUI headers through
# one precompiled header built once for libraries and once for programs
# (they differ in -fPIC/-fPIE, which a precompiled header must match), and
# once more each for the tests where they are compiled with other options.
function(lumelle_use_wx_pch target)
  if(NOT LUMELLE_BUILD_GUI)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(kind lib)
  if(type STREQUAL "EXECUTABLE")
    set(kind exe)
  endif()
  set(variant "")
  get_target_property(dir ${target} SOURCE_DIR)
  if(LUMELLE_TEST_COMPILE_OPTIONS AND dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
    set(variant _test)
  endif()
  target_precompile_headers(${target} REUSE_FROM lumelle_wxpch_${kind}${variant})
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

# --- the checks run once every folder is added ---

function(_lumelle_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumelle_all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Sets <out> to the libraries <target> links directly, its own and those it
# passes on, each once.
function(_lumelle_direct_links target out)
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} LINK_LIBRARIES)
    if(own)
      list(APPEND links ${own})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  # A static library's private links appear in both lists.
  list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# Sets <out> to the chain of links from <target> to the first wx GUI library
# it reaches ("" when none). <seen> is the name of a list of targets visited.
function(_lumelle_gui_chain target seen out)
  set(visited ${${seen}})
  list(APPEND visited ${target})
  set(${seen} ${visited} PARENT_SCOPE)
  _lumelle_direct_links(${target} links)
  foreach(link IN LISTS links)
    if(link MATCHES "wx_gtk|^wx::gui$|^lumelle_wxgui$")
      set(${out} "${target} -> ${link}" PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${link})
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      if(NOT link IN_LIST visited)
        _lumelle_gui_chain(${link} visited chain)
        set(${seen} ${visited} PARENT_SCOPE)
        if(chain)
          set(${out} "${target} -> ${chain}" PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Appends to the list named <errors_var> each direct link of <target> to a
# target of the tree with a higher rank than its own.
function(_lumelle_check_rank target errors_var)
  get_target_property(dir ${target} SOURCE_DIR)
  _lumelle_rank(${dir} rank folder)
  set(found ${${errors_var}})
  if(NOT rank)
    list(APPEND found "${target}: its folder ${folder}/ has no rank (LUMELLE_RANK_FOLDERS)")
    set(${errors_var} ${found} PARENT_SCOPE)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  _lumelle_library_rank(${target} library_rank)
  if(folder IN_LIST LUMELLE_RANKED_LIBRARY_FOLDERS AND type MATCHES "LIBRARY$"
     AND NOT library_rank)
    list(APPEND found "${target}: a library of ${folder}/ has no rank there (LUMELLE_LIBRARY_RANKS)")
  endif()
  _lumelle_direct_links(${target} links)
  foreach(link IN LISTS links)
    if(NOT TARGET ${link})
      continue()
    endif()
    get_target_property(aliased ${link} ALIASED_TARGET)
    if(aliased)
      set(link ${aliased})
    endif()
    get_target_property(imported ${link} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(link_dir ${link} SOURCE_DIR)
    _lumelle_rank(${link_dir} link_rank link_folder)
    if(link_rank AND link_rank GREATER rank)
      _lumelle_rank_label(${target} ${rank} from)
      _lumelle_rank_label(${link} ${link_rank} to)
      string(CONCAT text "${from} links ${to}: a target links only libraries of its own "
        "rank or a lower one (ranks: cmake/LumelleHelpers.cmake)")
      list(APPEND found "${text}")
    elseif(rank EQUAL LUMELLE_PROGRAM_RANK AND link_rank EQUAL rank
           AND NOT link_folder STREQUAL folder)
      _lumelle_rank_label(${target} ${rank} from)
      _lumelle_rank_label(${link} ${link_rank} to)
      string(CONCAT text "${from} links ${to}: a program links no other program's "
        "library: what both use goes in a library of a lower rank (cmake/LumelleHelpers.cmake)")
      list(APPEND found "${text}")
    elseif(library_rank AND link_folder STREQUAL folder)
      _lumelle_library_rank(${link} link_library_rank)
      if(link_library_rank AND NOT link_library_rank LESS library_rank)
        string(CONCAT text "${target} (rank ${library_rank} in ${folder}/) links ${link} "
          "(rank ${link_library_rank} in ${folder}/): a library there links only libraries "
          "of a lower rank (LUMELLE_LIBRARY_RANKS, cmake/LumelleHelpers.cmake)")
        list(APPEND found "${text}")
      endif()
    endif()
  endforeach()
  set(${errors_var} ${found} PARENT_SCOPE)
endfunction()

# Sets <out> to the absolute paths of <target>'s own sources (generator
# expressions left out).
function(_lumelle_target_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND paths ${path})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

function(lumelle_check_targets)
  _lumelle_all_targets(${CMAKE_SOURCE_DIR} targets)
  set(errors)
  set(built_sources)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(layer ${target} LUMELLE_LAYER)
    if(type MATCHES "LIBRARY$" AND NOT layer)
      message(WARNING "${target}: declare libraries with lumelle_add_library (cmake/README.md)")
    endif()
    if(NOT type STREQUAL "UTILITY")
      _lumelle_check_rank(${target} errors)
    endif()
    if(layer STREQUAL "core" OR layer STREQUAL "test-core")
      set(seen)
      _lumelle_gui_chain(${target} seen chain)
      if(chain)
        list(APPEND errors "${target} is a core and links the wx GUI: ${chain}")
      endif()
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      get_target_property(pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(pch_own ${target} PRECOMPILE_HEADERS)
      if(own MATCHES "(^|;)wx::gui(;|$)" AND NOT pch AND NOT pch_own)
        list(APPEND errors "${target} links wx::gui: give it the shared wx headers (lumelle_use_wx_pch)")
      endif()
      _lumelle_target_sources(${target} sources)
      list(APPEND built_sources ${sources})
    endif()
  endforeach()

  # Every C and C++ source of the tree is built by some target (folders that
  # an option leaves out are not looked at).
  if(LUMELLE_BUILD_GUI)
    set(skipped "^(build|out|\\.[^/]*)/")
    if(NOT LUMELLE_BUILD_TESTS)
      string(APPEND skipped "|^tests/")
    endif()
    if(NOT LUMELLE_FUZZ)
      string(APPEND skipped "|^tests/fuzz/")
    endif()
    if(NOT LUMELLE_BUILD_BENCH)
      string(APPEND skipped "|^bench/")
    endif()
    file(GLOB top LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
    set(all_sources)
    foreach(child IN LISTS top)
      set(dir ${CMAKE_SOURCE_DIR}/${child})
      if(IS_DIRECTORY ${dir} AND NOT "${child}/" MATCHES "${skipped}"
         AND NOT EXISTS ${dir}/CMakeCache.txt)
        file(GLOB_RECURSE found RELATIVE ${CMAKE_SOURCE_DIR} ${dir}/*.cpp ${dir}/*.c)
        list(APPEND all_sources ${found})
      endif()
    endforeach()
    foreach(source IN LISTS all_sources)
      if(source MATCHES "${skipped}")
        continue()
      endif()
      if(NOT ${CMAKE_SOURCE_DIR}/${source} IN_LIST built_sources)
        list(APPEND errors "${source} belongs to no target")
      endif()
    endforeach()
  endif()

  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "Target checks failed:\n  ${text}")
  endif()
endfunction()
