# Copies the fetched fonts and licences into the bundle (nothing when none were fetched).
# The whole icon fonts go beside the fonts folder, not in it: the program
# registers them only for an icon the cut fonts lack.
if(EXISTS ${SRC})
  file(REMOVE_RECURSE ${DST}/material-icons)
  file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.ttf ${SRC}/*.otf ${SRC}/*.txt)
  foreach(f ${files})
    if(f MATCHES "^material-icons/")
      configure_file(${SRC}/${f} ${DST}/../icon-fonts/${f} COPYONLY)
    else()
      configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)
    endif()
  endforeach()
endif()
