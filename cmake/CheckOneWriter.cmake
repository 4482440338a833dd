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
#   QPdfWriter on a path (not on a device), QSettings on a file; and a printer's output file
#   (setOutputFileName) other than an open writer's file beside the target (partPath,
#   temporaryPath), which commit() then puts in place.
# - a new file (NewOnly, O_EXCL) made under the name it keeps: a kill or a full disk leaves it
#   cut there, under a name the user keeps (a picture copied beside an export). Only the files
#   of new_file_makers below, each for its reason, make one; and copyFileTo, which copies so,
#   is called only where the copy lands in a work folder that is put in place whole.
# Allowed, as they rewrite nothing: a file only appended to (Append, O_APPEND, without
# truncation), said in the same mode as the write it allows; a mode tested (`mode & WriteOnly`); streams on bytes in memory (a QDataStream or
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
set(printed_to_a_name "setOutputFileName[ \t]*(\\(|$)")
set(printed_beside_the_target "setOutputFileName[ \t]*\\([^;]*(partPath|temporaryPath)[ \t]*\\(")

# Where a new file is made under its own name, and why that is no name the user keeps cut short.
set(new_file_makers
    # the empty probe that a new collection's name is free, removed at once
    structure/NewCollectionCheck.cpp
    # the crash report, from the signal handler, into the program's own data folder
    platform/CrashHandler.cpp
    # a thumbnail's side file, renamed into the cache
    document/CStorage_thumbs.cpp
    # copyFileTo itself
    document/FileUtilities.cpp)
# Where copyFileTo's copies land in a work folder put in place whole: a backup's.
set(work_folder_copiers document/FileUtilities.h document/FileUtilities.cpp document/CDataFile_backup.cpp)
set(copy_under_its_name "${not_name}copyFileTo[ \t]*(\\(|$)")

include("${CMAKE_CURRENT_LIST_DIR}/ZtSourceScan.cmake")
zt_find_in_program_sources(found ROOT "${ROOT}"
  PATTERNS ${rewrites} "${write_mode}" "${copy_under_its_name}" "${printed_to_a_name}"
  EXEMPT platform/CheckedFileWriter.h platform/CheckedFileWriter.cpp)

set(offenders "")
foreach(hit IN LISTS found)
  string(REGEX REPLACE ": .*$" "" source "${hit}")
  string(REGEX REPLACE "^[^:]*: " "" text "${hit}")
  # A comment at the end of the line allows nothing.
  string(REGEX REPLACE "(^|[ \t;{}(),])//.*$" "\\1" text "${text}")
  set(offends FALSE)
  foreach(pattern IN LISTS rewrites)
    if(text MATCHES "${pattern}" AND NOT text MATCHES "${saved_to_a_stream}")
      set(offends TRUE)
    endif()
  endforeach()
  if(text MATCHES "${copy_under_its_name}" AND NOT source IN_LIST work_folder_copiers)
    set(offends TRUE)
  endif()
  if(text MATCHES "${printed_to_a_name}" AND NOT text MATCHES "${printed_beside_the_target}")
    set(offends TRUE)
  endif()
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
    if(group MATCHES "${not_name}(NewOnly|O_EXCL)([^A-Za-z0-9_]|$)" AND source IN_LIST new_file_makers)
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
