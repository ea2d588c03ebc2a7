# Unity builds (CMAKE_UNITY_BUILD, on in the presets) compile the sources of
# a target in batches, one translation unit per batch, which takes well
# under half the compile time of separate units. The sources listed here
# keep a translation unit of their own: their file-local names (helpers and
# constants in an anonymous namespace) are also used by a neighbour in the
# same target. A new clash shows as a redefinition or an ambiguous call
# in a Unity/unity_<n>_cxx.cxx, or as a file-local function "defined but
# not used" when a neighbour's overload of the same name took its calls; add
# the file here, or give the name a file of its own. Files that include the
# X headers are here too: their macros (None, Status, Bool) clash with wx.
set(LUMELLE_UNITY_OWN_UNIT
  feededitor/ui/basicview.cpp
  feededitor/ui/feedview.cpp
  feedshared/themetext.cpp
  inputwatch/ui/timedialogs.cpp
  manager/core/statusupdates.cpp
  manager/timechart/core/functions.cpp
  manager/timechart/core/painters.cpp
  manager/timechart/core/retrievedschedule.cpp
  manager/timechart/core/sorting.cpp
  manager/timechart/core/statuslist.cpp
  manager/timechart/core/tiles.cpp
  manager/ui/marvikview.cpp
  manager/ui/paneldlgs.cpp
  manager/ui/panelmng.cpp
  manager/ui/plugindialogs.cpp
  plugin-ftppush/schedulerules.cpp
  previewer/core/monitor.cpp
  shared/gui/xwindowstate.cpp
  tests/archive/zip/zipreader_test.cpp
  tests/inputwatch/core/watcher_test.cpp
  tests/manager/core/statefiles_test.cpp
  tests/manager/timechart/statuslist_test.cpp)

if(CMAKE_UNITY_BUILD)
  _lumelle_all_targets(${CMAKE_SOURCE_DIR} unity_targets)
  foreach(target IN LISTS unity_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    _lumelle_target_sources(${target} paths)
    foreach(path IN LISTS paths)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
      if(rel IN_LIST LUMELLE_UNITY_OWN_UNIT)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endif()
