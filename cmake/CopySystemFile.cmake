# cmake -DOUT=<target> -DCANDIDATES=<path>|<path>... -DPACKAGE=<Debian package> -P CopySystemFile.cmake
# Places the first existing file of the candidates (where Debian installs a shared data file)
# under the name the program loads it by.
string(REPLACE "|" ";" candidates "${CANDIDATES}")
foreach(c ${candidates})
  if(EXISTS "${c}")
    configure_file("${c}" "${OUT}" COPYONLY)
    return()
  endif()
endforeach()
message(WARNING "${OUT} not placed: none of ${CANDIDATES} exists; install ${PACKAGE} (tools/setup.sh does)")
