# cmake -DROOT=<source root> -P CheckQuietSources.cmake
#
# Fails when the program's own sources write a diagnostic line other than through a logging
# category: an uncategorised qDebug, qInfo, qWarning or qCritical, or std::cout, cerr or clog.
# Start-up switches the debug lines of the program's categories off by rule; an uncategorised
# line prints at every run (a resize of the template editor did, each time it opened). Tests,
# tools, benchmarks and fuzz targets may print.
cmake_minimum_required(VERSION 3.16)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P CheckQuietSources.cmake")
endif()

set(folders platform document widgets ui app views entry structure reports symbols export stats webimport cloud program)
set(patterns
  "(^|[^A-Za-z0-9_])q(Debug|Info|Warning|Critical)[ \t]*\\("
  "std::(cout|cerr|clog)")
set(offenders "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(f IN LISTS files)
    foreach(pattern IN LISTS patterns)
      file(STRINGS "${ROOT}/${f}" hits REGEX "${pattern}")
      # A line's own semicolons come escaped; shown as commas they cannot split the list.
      string(REPLACE "\\;" "," hits "${hits}")
      foreach(hit IN LISTS hits)
        string(STRIP "${hit}" hit)
        # A comment may name them.
        if(NOT hit MATCHES "^//")
          list(APPEND offenders "${f}: ${hit}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(REMOVE_DUPLICATES offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Printed outside a logging category:\n  ${text}")
endif()
