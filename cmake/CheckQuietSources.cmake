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

include("${CMAKE_CURRENT_LIST_DIR}/ZtSourceScan.cmake")
zt_find_in_program_sources(offenders ROOT "${ROOT}"
  PATTERNS "(^|[^A-Za-z0-9_])q(Debug|Info|Warning|Critical)[ \t]*\\(" "std::(cout|cerr|clog)")
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Printed outside a logging category:\n  ${text}")
endif()
