# cmake -DROOT=<source root> -P CheckCameraIncludes.cmake
#
# Fails when a file outside the camera layer (platform/CCam*, platform/CameraMat*) includes
# OpenCV: the rest of the program talks to cameras only through the layer, which is what lets
# the tests put a fake camera behind it.
cmake_minimum_required(VERSION 3.16)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P CheckCameraIncludes.cmake")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp")
set(offenders "")
foreach(f IN LISTS files)
  # Build trees and the repository's own data are not sources.
  if(f MATCHES "^(build[^/]*|\\.git)/" OR f MATCHES "^platform/(CCam[A-Za-z]*|CameraMat)\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS "${ROOT}/${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]opencv")
  if(hits)
    list(APPEND offenders "${f}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "OpenCV included outside the camera layer:\n  ${text}")
endif()
