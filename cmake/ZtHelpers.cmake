include("${CMAKE_CURRENT_LIST_DIR}/ZtLayerTable.cmake")
zt_read_layer_table("${CMAKE_CURRENT_LIST_DIR}/ZtLayers.txt")

# zt_add_library(<target> [LINKS <targets...>])
# One static library of the table in cmake/ZtLayers.txt, built from the files the table gives it
# (a folder's main library: every .cpp, .h and .qrc of the folder that no other row names).
# A library of the table may link only libraries on a lower level; anything else stops the
# configuration, so the libraries can never form a cycle. A main library without files yet is
# an interface library that passes its links on.
function(zt_add_library target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  if(NOT target IN_LIST ZT_LAYER_TARGETS)
    message(FATAL_ERROR "${target} is not in cmake/ZtLayers.txt; add a row for it")
  endif()
  file(RELATIVE_PATH here "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT here STREQUAL ZT_LAYER_${target}_DIR)
    message(FATAL_ERROR "${target} belongs to ${ZT_LAYER_${target}_DIR}/ by cmake/ZtLayers.txt, not to ${here}/")
  endif()
  foreach(link IN LISTS ARG_LINKS)
    if(link IN_LIST ZT_LAYER_TARGETS AND NOT ZT_LAYER_${link}_LEVEL LESS ZT_LAYER_${target}_LEVEL)
      message(FATAL_ERROR "${target} (level ${ZT_LAYER_${target}_LEVEL}) may not link ${link} "
                          "(level ${ZT_LAYER_${link}_LEVEL}): libraries link only downwards (cmake/ZtLayers.txt)")
    endif()
  endforeach()

  zt_layer_sources(srcs "${CMAKE_SOURCE_DIR}" ${target})
  if(NOT srcs)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  if(ZT_UNITY_BUILD)
    # Parsing the same Qt headers for every file is most of a library file's compile time; a
    # unit of several files parses them once. Names in a file's anonymous namespace must
    # therefore be unique within its library.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZT_UNITY_BATCH})
    # A class of a file that uses that file's anonymous types is fine once the file is no longer
    # the main file of its unit.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # A file added to the folder changes this list; make moc look again then, since a new
  # header can be older than moc's last run and would otherwise go unnoticed.
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt")
  set(old_list "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old_list)
  endif()
  if(NOT old_list STREQUAL "${srcs}")
    file(WRITE "${list_file}" "${srcs}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()

# zt_add_tests(<folder> LINKS <targets...> [SHARES <file name>=<n>...])
# Every tst_*.cpp in tests/<folder> becomes one QtTest executable registered with CTest, run offscreen.
# Files named tstx_*.cpp need a real X server and run under xvfb-run.
# A file named in SHARES (tst_jobends=3) is registered as n CTest entries <exe>_<k>of<n>, each
# running every n-th of its cases (tests/common/RunTestShard.sh): a long test whose cases each
# keep the common time-out, and that runs side by side.
function(zt_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LINKS;SHARES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/tstx_*.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    set(exe "${folder}_${name}")
    string(REPLACE "/" "_" exe "${exe}")
    add_executable(${exe} ${t} ${helpers})
    target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common" "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${exe} PRIVATE zt_testsupport ${ARG_LINKS} Qt5::Test)
    target_compile_definitions(${exe} PRIVATE ZT_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    # A test's own code is checks and fixtures around the libraries' code, which keeps the build
    # type's optimisation; the test code itself builds faster unoptimised and without debug
    # information. Sanitizer builds keep both so that their reports name lines in the tests too.
    if(NOT ZT_SANITIZE)
      target_compile_options(${exe} PRIVATE -O0 -g0)
    endif()
    # Each test links most of the program; with its debug sections copied in, a build needs several
    # gigabytes. Function names stay in the symbol table for backtraces.
    target_link_options(${exe} PRIVATE "LINKER:--strip-debug")
    add_dependencies(${exe} ztdata)
    set(shares 1)
    foreach(share ${ARG_SHARES})
      if(share MATCHES "^${name}=([0-9]+)$")
        set(shares ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(runner)
    set(platform offscreen)
    if(name MATCHES "^tstx_")
      find_program(XVFB_RUN xvfb-run)
      set(runner ${XVFB_RUN} -a)
      set(platform xcb)
    endif()
    set(entries)
    if(shares GREATER 1)
      foreach(k RANGE 1 ${shares})
        set(runner_args)
        if(runner)
          set(runner_args -- ${runner})
        endif()
        add_test(NAME ${exe}_${k}of${shares}
                 COMMAND bash "${CMAKE_SOURCE_DIR}/tests/common/RunTestShard.sh" ${k} ${shares}
                         $<TARGET_FILE:${exe}> ${runner_args})
        list(APPEND entries ${exe}_${k}of${shares})
      endforeach()
    else()
      add_test(NAME ${exe} COMMAND ${runner} $<TARGET_FILE:${exe}>)
      list(APPEND entries ${exe})
    endif()
    set(env "QT_QPA_PLATFORM=${platform};ZT_DATA_DIR=${ZT_DATA_OUT};QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;QT_QUICK_BACKEND=software")
    # Scripts run in the script process, which a test finds through this (it does not run from
    # the program's folder).
    if(TARGET zentari-script)
      add_dependencies(${exe} zentari-script)
      list(APPEND env "ZT_SCRIPT_PROGRAM=$<TARGET_FILE:zentari-script>")
    endif()
    if(ZT_TEST_TIME_SCALE GREATER 1)
      # QtTest stops a test function after five minutes of its own; in a slow build the CTest
      # time-out is the one bound.
      math(EXPR function_ms "${ZT_TEST_TIMEOUT} * 1000")
      list(APPEND env "ZT_TEST_TIME_SCALE=${ZT_TEST_TIME_SCALE}" "QTEST_FUNCTION_TIMEOUT=${function_ms}")
    endif()
    set_tests_properties(${entries} PROPERTIES
      TIMEOUT ${ZT_TEST_TIMEOUT}
      ENVIRONMENT "${env}")
  endforeach()
endfunction()
