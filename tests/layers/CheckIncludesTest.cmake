# cmake -DCHECKER=<CheckIncludes.cmake> -DWORK=<scratch folder> -P CheckIncludesTest.cmake
#
# Runs the include check on a small tree that follows its table, then on copies of it with
# one include each that runs against the table, and on one with a header name twice. Every
# case states what the check must say.
cmake_minimum_required(VERSION 3.16)

if(NOT CHECKER OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECKER=<CheckIncludes.cmake> -DWORK=<scratch folder> -P CheckIncludesTest.cmake")
endif()

# Level 1 base; level 2 the low library of mid (Low) beside its peer side; level 3 the rest of mid.
set(table "# fixture
1 base zt_base
2 mid  zt_mid_low  Low
2 side zt_side
3 mid  zt_mid
4 top  zt_top
")

# A tree that keeps to the table: downwards, within a library, and names no library holds.
function(write_good_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/layers.txt" "${table}")
  file(WRITE "${root}/base/Base.h" "#pragma once\n#include <QString>\n")
  file(WRITE "${root}/base/Base.cpp" "#include \"Base.h\"\n")
  file(WRITE "${root}/mid/Low.h" "#pragma once\n#include \"Base.h\"\n")
  file(WRITE "${root}/mid/Low.cpp" "#include \"Low.h\"\n")
  file(WRITE "${root}/mid/Mid.h" "#pragma once\n#include \"Low.h\"\n")
  file(WRITE "${root}/mid/Mid.cpp" "#include \"Mid.h\"\n#include \"Base.h\"\n#include \"moc_Mid.cpp\"\n")
  file(WRITE "${root}/side/Side.cpp" "  #  include \"Base.h\" // indented\n#include \"ui_side.h\"\n")
endfunction()

set(failures 0)
# check(<name> <expect: pass|fail> <text the output must hold> [<file> <line to append>])
function(check name expect needle)
  set(root "${WORK}/${name}")
  write_good_tree("${root}")
  if(ARGC GREATER 3)
    file(APPEND "${root}/${ARGV3}" "${ARGV4}\n")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -DTABLE=${root}/layers.txt -P "${CHECKER}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages; compare with the line breaks and indents taken out.
  string(REGEX REPLACE "[\n ]+" " " said "${out}${err}")
  set(ok TRUE)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    set(ok FALSE)
  endif()
  string(FIND "${said}" "${needle}" at)
  if(at EQUAL -1)
    set(ok FALSE)
  endif()
  if(ok)
    message(STATUS "ok   ${name}")
  else()
    message(STATUS "FAIL ${name}: expected to ${expect} saying '${needle}'; exit ${rc}:\n${out}${err}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

check(good pass "Include directions: 7 includes of 7 files")
check(upward_from_bottom fail "base/Base.cpp (zt_base, level 1) includes \"Mid.h\" of the higher zt_mid (level 3)"
      base/Base.cpp "#include \"Mid.h\"")
check(upward_within_folder fail "mid/Low.cpp (zt_mid_low, level 2) includes \"Mid.h\" of the higher zt_mid (level 3)"
      mid/Low.cpp "#include \"Mid.h\"")
check(peer fail "side/Side.cpp (zt_side, level 2) includes \"Low.h\" of its peer zt_mid_low (level 2)"
      side/Side.cpp "#include \"Low.h\"")
check(path_in_include fail "includes \"../mid/Mid.h\" of the higher zt_mid"
      side/Side.cpp "#include \"../mid/Mid.h\"")
check(every_fault_listed fail "2 include(s) run against"
      base/Base.h "#include \"Mid.h\"\n#include \"Low.h\"")
check(header_named_twice fail "Two headers are named Base.h"
      top/Base.h "#pragma once")
check(angle_brackets_not_read pass "follow"
      base/Base.cpp "#include <Mid.h>")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the include check went wrong")
endif()
