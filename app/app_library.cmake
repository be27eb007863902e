# The application library, libapp.so in the bundle's lib/: the entry points
# and every application library, linked whole. Only the entry point and the
# shutdown call are exported. Unreferenced sections are dropped and relative
# relocations packed: what the loader must touch at start stays resident.
get_property(_quorvane_app_libs GLOBAL PROPERTY QUORVANE_APP_LIBS)

set(_quorvane_app_exports ${CMAKE_CURRENT_BINARY_DIR}/app_exports.map)
set(_quorvane_app_link_depends ${_quorvane_app_exports})
file(WRITE ${_quorvane_app_exports} "{\n  global: quorvane_app_entry; quorvane_app_shutdown;\n  local: *;\n};\n")

add_library(app SHARED main_prod.cpp main.cpp)
target_link_libraries(app PRIVATE embedding_app)
if(_quorvane_app_libs)
  target_link_libraries(app PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_quorvane_app_libs}>")
endif()
target_link_options(app PRIVATE
  -Wl,--version-script=${_quorvane_app_exports}
  -Wl,--no-undefined
  -Wl,-z,pack-relative-relocs
  -Wl,--gc-sections)
# Packed relocations need the loader's version tag, which this mold does not
# write (glibc then refuses the library). lld 16 writes it and links this in
# seconds; without it the default linker does, slowly.
find_program(QUORVANE_LLD16 ld.lld-16)
if(QUORVANE_LLD16)
  set(_quorvane_lld_dir ${CMAKE_BINARY_DIR}/linkers)
  file(MAKE_DIRECTORY ${_quorvane_lld_dir})
  file(CREATE_LINK ${QUORVANE_LLD16} ${_quorvane_lld_dir}/ld.lld SYMBOLIC)
  target_link_options(app PRIVATE -B${_quorvane_lld_dir} -fuse-ld=lld)
  # The code the start-up, a sign-in and the idle time after it run is laid
  # out first, together, in the order scripts/startup-symbol-order found
  # (names it lists that are gone are skipped): scattered through the library
  # as the link order left it, it made nearly all of the code resident.
  set(_quorvane_app_order ${CMAKE_CURRENT_SOURCE_DIR}/startup/libapp.symbol-order)
  if(EXISTS ${_quorvane_app_order})
    target_link_options(app PRIVATE -Wl,--symbol-ordering-file=${_quorvane_app_order} -Wl,--no-warn-symbol-ordering)
    list(APPEND _quorvane_app_link_depends ${_quorvane_app_order})
  endif()
else()
  quorvane_classic_link(app)
endif()
# libvips comes in the image module, loaded on the first image (see
# platform/image): the application library does not link it.
add_dependencies(app quorvane_imaging)
set_target_properties(app PROPERTIES
  QUORVANE_IMAGING_MODULE ON
  OUTPUT_NAME app
  LIBRARY_OUTPUT_DIRECTORY ${QUORVANE_BUNDLE_DIR}/lib
  LINK_DEPENDS "${_quorvane_app_link_depends}")
