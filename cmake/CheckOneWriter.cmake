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
# - a mode for writing (WriteOnly, ReadWrite or Truncate; O_WRONLY, O_RDWR or O_TRUNC) wherever
#   it stands: in an `open(` (a QFile, and so a QTextStream or QDataStream on it; a POSIX open),
#   on the second line of one, or kept in a variable for a later open; and `creat`;
# - the C and C++ libraries' files (fopen, freopen, std::ofstream, std::fstream, std::filebuf);
# - a copy of a file (QFile::copy, std::filesystem::copy, copy_file): with a remove before it,
#   it is a rewrite in place;
# - the libraries that write a file of a name they are given: QImage::save, QImageWriter and
#   QPdfWriter on a path (not on a device), QSettings on a file.
# Allowed, as they rewrite nothing: a file that must be new (NewOnly, O_EXCL) and a file only
# appended to (Append, O_APPEND, without truncation), each said in the same mode as the write
# it allows; a mode tested (`mode & WriteOnly`); streams on bytes in memory (a QDataStream or
# QTextStream given a mode) and devices in memory, which are named so (a QBuffer "...buffer")
# or the cloud's upload (dropboxFile). Tests, tools, benchmarks and fuzz targets are not the
# program and may write as they like. The program's C sources are looked at as its C++ ones.
cmake_minimum_required(VERSION 3.16)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P CheckOneWriter.cmake")
endif()

set(not_name "(^|[^A-Za-z0-9_])")
set(write_mode "${not_name}(WriteOnly|ReadWrite|Truncate|O_WRONLY|O_RDWR|O_TRUNC)([^A-Za-z0-9_]|$)")
# Lines that rewrite a file whatever else they say.
set(rewrites
    "QSaveFile"
    "${not_name}rename(at2?)?[ \t]*(\\(|$)"
    "(QFile|QDir|QFileDevice)::rename([^A-Za-z0-9_]|$)"
    "${not_name}creat[ \t]*\\("
    "${not_name}(fopen|freopen)[ \t]*\\("
    "${not_name}(std::)?w?o?fstream([^A-Za-z0-9_]|$)"
    "${not_name}w?filebuf([^A-Za-z0-9_]|$)"
    "QFile::copy([^A-Za-z0-9_]|$)"
    "filesystem::copy"
    "${not_name}copy_file(_range)?[ \t]*\\("
    # A writer given a name rather than a device ("&device").
    "(QImageWriter|QPdfWriter)([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*[^&) \t]"
    # A picture saved under a name (a document saved to a stream, or a painter's state, is not).
    "(\\.|->)[ \t]*save[ \t]*\\([ \t]*[^&) \t]"
    "QSettings([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][^;]*Format")
set(saved_to_a_stream "save[ \t]*\\([ \t]*[A-Za-z_]*[sS]tream")

include("${CMAKE_CURRENT_LIST_DIR}/ZtSourceScan.cmake")
zt_find_in_program_sources(found ROOT "${ROOT}"
  PATTERNS ${rewrites} "${write_mode}"
  EXEMPT platform/CheckedFileWriter.h platform/CheckedFileWriter.cpp)

set(offenders "")
foreach(hit IN LISTS found)
  string(REGEX REPLACE "^[^:]*: " "" text "${hit}")
  # A comment at the end of the line allows nothing.
  string(REGEX REPLACE "(^|[ \t;{}(),])//.*$" "\\1" text "${text}")
  set(offends FALSE)
  foreach(pattern IN LISTS rewrites)
    if(text MATCHES "${pattern}" AND NOT text MATCHES "${saved_to_a_stream}")
      set(offends TRUE)
    endif()
  endforeach()
  # A mode tested is not a mode opened with.
  string(REGEX REPLACE "&[ \t]*[A-Za-z_0-9:]*(WriteOnly|ReadWrite|Truncate|Append|NewOnly)" "" modes "${text}")
  # A stream on bytes, a device in memory, the cloud's upload.
  if(modes MATCHES "(QDataStream|QTextStream)([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({]"
     OR modes MATCHES "([bB]uffer|dropboxFile)[ \t]*(\\.|->)[ \t]*open[ \t]*\\(")
    set(modes "")
  endif()
  # Each mode on its own: the flags one expression joins with "|".
  string(REGEX MATCHALL "[A-Za-z_0-9:]+([ \t]*[|][ \t]*[A-Za-z_0-9:]+)*" groups "${modes}")
  foreach(group IN LISTS groups)
    if(NOT group MATCHES "${write_mode}")
      continue()
    endif()
    if(group MATCHES "${not_name}(NewOnly|O_EXCL)([^A-Za-z0-9_]|$)")
      continue()
    endif()
    if(group MATCHES "${not_name}(Append|O_APPEND)([^A-Za-z0-9_]|$)" AND NOT group MATCHES "Truncate|O_TRUNC")
      continue()
    endif()
    set(offends TRUE)
  endforeach()
  if(offends)
    list(APPEND offenders "${hit}")
  endif()
endforeach()

if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "A file rewritten outside CheckedFileWriter:\n  ${text}")
endif()
