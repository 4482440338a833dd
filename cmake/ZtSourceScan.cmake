# Included by the source checks run in script mode (cmake -P).
#
# zt_find_in_program_sources(<out> ROOT <root> PATTERNS <regex>... [EXEMPT <file>...])
# Sets <out> to the lines of the program's own sources (the library folders; not tests, tools,
# benchmarks or fuzz targets) that match one of the patterns, each as "<file>: <line>". A line
# that is a comment may name what it matches and is left out; EXEMPT names files (relative to
# the root) that are not looked at.
function(zt_find_in_program_sources out)
  cmake_parse_arguments(ARG "" "ROOT" "PATTERNS;EXEMPT" ${ARGN})
  set(folders platform document widgets ui app views entry structure reports symbols export stats webimport cloud program)
  set(found "")
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${ARG_ROOT}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE "${ARG_ROOT}" "${ARG_ROOT}/${folder}/*.h" "${ARG_ROOT}/${folder}/*.cpp"
         "${ARG_ROOT}/${folder}/*.c")
    foreach(f IN LISTS files)
      if(f IN_LIST ARG_EXEMPT)
        continue()
      endif()
      foreach(pattern IN LISTS ARG_PATTERNS)
        file(STRINGS "${ARG_ROOT}/${f}" hits REGEX "${pattern}")
        # A line's own semicolons come escaped; shown as commas they cannot split the list.
        string(REPLACE "\\;" "," hits "${hits}")
        foreach(hit IN LISTS hits)
          string(STRIP "${hit}" hit)
          if(NOT hit MATCHES "^//")
            list(APPEND found "${f}: ${hit}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
