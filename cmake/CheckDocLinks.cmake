# cmake -DROOT=<source root> -P CheckDocLinks.cmake
#
# Fails when a relative link of the README or the two guides names a file that is not there:
# the three files send readers to one another and to the benchmark figures, and a guide moved or
# renamed would otherwise leave a reader at a dead end.
cmake_minimum_required(VERSION 3.16)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P CheckDocLinks.cmake")
endif()

set(documents README.md docs/user-guide.md docs/architecture.md)
set(broken "")
foreach(doc IN LISTS documents)
  if(NOT EXISTS "${ROOT}/${doc}")
    list(APPEND broken "${doc}: missing")
    continue()
  endif()
  get_filename_component(dir "${ROOT}/${doc}" DIRECTORY)
  file(READ "${ROOT}/${doc}" text)
  # Square brackets and semicolons would bend CMake's lists: both are taken out first.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL ">\\([^)]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^>\\(([^)#]*).*\\)$" "\\1" target "${link}")
    # Addresses and links within the same page are not files.
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(NOT EXISTS "${dir}/${target}")
      list(APPEND broken "${doc}: ${target}")
    endif()
  endforeach()
endforeach()

if(broken)
  string(REPLACE ";" "\n  " broken "${broken}")
  message(FATAL_ERROR "Links to files that are not there:\n  ${broken}")
endif()
