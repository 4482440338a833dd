# Places Debian's Font Awesome 4.7 file under the name the program loads.
set(candidates
  /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf
  /usr/share/fonts-font-awesome/fonts/fontawesome-webfont.ttf)
foreach(c ${candidates})
  if(EXISTS "${c}")
    configure_file("${c}" "${OUT}" COPYONLY)
    return()
  endif()
endforeach()
message(WARNING "Font Awesome 4.7 not found; install fonts-font-awesome (tools/setup.sh does)")
