# Places Debian's jQuery under the name the program's web pages inject it from.
set(candidates
  /usr/share/javascript/jquery/jquery.min.js
  /usr/share/nodejs/jquery/dist/jquery.min.js)
foreach(c ${candidates})
  if(EXISTS "${c}")
    configure_file("${c}" "${OUT}" COPYONLY)
    return()
  endif()
endforeach()
message(WARNING "jQuery not found; install libjs-jquery (tools/setup.sh does)")
