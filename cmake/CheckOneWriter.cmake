# cmake -DROOT=<source root> -P CheckOneWriter.cmake
#
# Fails when the program's own sources rewrite a file other than through the one checked
# writer (platform/CheckedFileWriter). A QSaveFile written through a buffered stream and
# committed without a flush put an empty settings file in place on a full disk with success
# reported; a file truncated and written again in place is cut short by a full disk or a kill,
# and follows a link planted under its name. The writer checks every step, names the reason and
# puts the new file in place with one rename. Refused here:
# - a QSaveFile, or a rename of its own (rename, renameat, QFile::rename, QDir::rename), also
#   one whose name and arguments stand on two lines or that is taken as a function;
# - a device opened for writing (`open(` with WriteOnly, ReadWrite or Truncate: a QFile, and so
#   a QTextStream or QDataStream on it), or a POSIX `open` for writing (O_WRONLY, O_RDWR,
#   O_TRUNC) or `creat`;
# - the C and C++ libraries' files (fopen, freopen, std::ofstream, std::fstream);
# - a copy of a file (QFile::copy, std::filesystem::copy, copy_file): with a remove before it,
#   it is a rewrite in place.
# Allowed, as they rewrite nothing: a file that must be new (NewOnly, O_EXCL), a file only
# appended to (Append, O_APPEND, without truncation), and devices in memory, which are named
# so (a QBuffer "...buffer") or the cloud's upload (dropboxFile). Tests, tools, benchmarks and
# fuzz targets are not the program and may write as they like.
cmake_minimum_required(VERSION 3.16)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P CheckOneWriter.cmake")
endif()

set(not_name "(^|[^A-Za-z0-9_])")
include("${CMAKE_CURRENT_LIST_DIR}/ZtSourceScan.cmake")
zt_find_in_program_sources(found ROOT "${ROOT}"
  PATTERNS
    "QSaveFile"
    "${not_name}rename(at2?)?[ \t]*(\\(|$)"
    "(QFile|QDir|QFileDevice)::rename([^A-Za-z0-9_]|$)"
    "(\\.|->)[ \t]*open[ \t]*\\([^)]*(WriteOnly|ReadWrite|Truncate)"
    "O_(WRONLY|RDWR|TRUNC)"
    "${not_name}creat[ \t]*\\("
    "${not_name}(fopen|freopen)[ \t]*\\("
    "${not_name}(std::)?w?o?fstream([^A-Za-z0-9_]|$)"
    "QFile::copy([^A-Za-z0-9_]|$)"
    "filesystem::copy"
    "${not_name}copy_file(_range)?[ \t]*\\("
  EXEMPT platform/CheckedFileWriter.h platform/CheckedFileWriter.cpp)

set(offenders "")
foreach(hit IN LISTS found)
  # A file that must be new.
  if(hit MATCHES "NewOnly|O_EXCL")
    continue()
  endif()
  # Only appended to.
  if(hit MATCHES "Append|O_APPEND" AND NOT hit MATCHES "Truncate|O_TRUNC")
    continue()
  endif()
  # A device in memory, or the cloud's upload.
  if(hit MATCHES "([bB]uffer|dropboxFile)[ \t]*(\\.|->)[ \t]*open[ \t]*\\(" AND NOT hit MATCHES "QSaveFile|rename|O_|fopen|fstream|copy")
    continue()
  endif()
  list(APPEND offenders "${hit}")
endforeach()

if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "A file rewritten outside CheckedFileWriter:\n  ${text}")
endif()
