# Writes the bundle's asset manifest: every file under DATA_DIR (relative
# paths, sorted, one per line), itself excepted.
file(GLOB_RECURSE _files RELATIVE ${DATA_DIR} ${DATA_DIR}/*)
list(REMOVE_ITEM _files AssetManifest.bin)
list(SORT _files)
set(_text "")
foreach(_f ${_files})
  string(APPEND _text "${_f}\n")
endforeach()
file(WRITE ${DATA_DIR}/AssetManifest.bin.tmp "${_text}")
file(RENAME ${DATA_DIR}/AssetManifest.bin.tmp ${DATA_DIR}/AssetManifest.bin)
