# Copies the fetched fonts and licences into the bundle (nothing when none were fetched).
if(EXISTS ${SRC})
  file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.ttf ${SRC}/*.otf ${SRC}/*.txt)
  foreach(f ${files})
    configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)
  endforeach()
endif()
