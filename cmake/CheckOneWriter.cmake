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

set(folders platform document widgets ui app views entry structure reports symbols export stats webimport cloud program)
set(writer "platform/CheckedFileWriter.h" "platform/CheckedFileWriter.cpp")
set(patterns
  "QSaveFile"
  "(^|[^A-Za-z0-9_])rename(at2?)?[ \t]*\\(")
set(offenders "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(f IN LISTS files)
    if(f IN_LIST writer)
      continue()
    endif()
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
  message(FATAL_ERROR "A file rewritten outside CheckedFileWriter:\n  ${text}")
endif()
