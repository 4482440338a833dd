# cmake -DROOT=<source root> -P CheckOneWriter.cmake
#
# Fails when the program's own sources rewrite a file other than through the one checked
# writer (platform/CheckedFileWriter): a QSaveFile, or a rename of their own (rename, renameat,
# QFile::rename, QDir::rename). A QSaveFile written through a buffered stream and committed
# without a flush put an empty settings file in place on a full disk with success reported; the
# writer checks every step and names the reason. Tests, tools, benchmarks and fuzz targets are
# not the program and may write as they like.
cmake_minimum_required(VERSION 3.16)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P CheckOneWriter.cmake")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/ZtSourceScan.cmake")
zt_find_in_program_sources(offenders ROOT "${ROOT}"
  PATTERNS "QSaveFile" "(^|[^A-Za-z0-9_])rename(at2?)?[ \t]*\\("
  EXEMPT platform/CheckedFileWriter.h platform/CheckedFileWriter.cpp)
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "A file rewritten outside CheckedFileWriter:\n  ${text}")
endif()
