# The application library, libapp.so in the bundle's lib/: the entry points
# and every application library, linked whole. Only the entry point, the
# shutdown call and the answer to GnuTLS's set-up at load (see app_host.h) are
# exported. Unreferenced sections are dropped and relative
# relocations packed: what the loader must touch at start stays resident.
get_property(_quorvane_app_libs GLOBAL PROPERTY QUORVANE_APP_LIBS)

set(_quorvane_app_exports ${CMAKE_CURRENT_BINARY_DIR}/app_exports.map)
set(_quorvane_app_link_depends ${_quorvane_app_exports})
file(WRITE ${_quorvane_app_exports} "{\n  global: quorvane_app_entry; quorvane_app_shutdown; _gnutls_global_init_skip;\n  local: *;\n};\n")

add_library(app SHARED main_prod.cpp main.cpp)
target_link_libraries(app PRIVATE embedding_app)
if(_quorvane_app_libs)
  target_link_libraries(app PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_quorvane_app_libs}>")
endif()
# Each function and each constant of the static libraries linked into
# libapp.so gets a section of its own: the symbol order below and
# --gc-sections then move or drop single functions and constants, where an
# object's one text section would carry all of its code into the start-up
# region for the one function start-up runs, and its one constants section
# would lay the type names of its lambdas, which nothing reads, among the
# constants start-up reads. A vtable in a section of its own can also be
# kept once (--icf below) when another object has the same bytes, where it
# shared a section with the rest of its object's relocated data: some 1.7 MB
# of vtables the loader dirties at load.
set(_quorvane_app_pending ${_quorvane_app_libs} embedding_app)
set(_quorvane_app_static)
while(_quorvane_app_pending)
  list(POP_FRONT _quorvane_app_pending _lib)
  if(NOT TARGET ${_lib})
    continue()
  endif()
  get_target_property(_aliased ${_lib} ALIASED_TARGET)
  if(_aliased)
    set(_lib ${_aliased})
  endif()
  get_target_property(_imported ${_lib} IMPORTED)
  get_target_property(_type ${_lib} TYPE)
  if(_imported OR NOT _type STREQUAL "STATIC_LIBRARY" OR _lib IN_LIST _quorvane_app_static)
    continue()
  endif()
  list(APPEND _quorvane_app_static ${_lib})
  get_target_property(_deps ${_lib} LINK_LIBRARIES)
  if(_deps)
    list(APPEND _quorvane_app_pending ${_deps})
  endif()
endwhile()
set_property(TARGET app ${_quorvane_app_static} APPEND PROPERTY COMPILE_OPTIONS -ffunction-sections -fdata-sections)

target_link_options(app PRIVATE
  -Wl,--version-script=${_quorvane_app_exports}
  ${QUORVANE_NO_UNDEFINED}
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
  # Identical sections are kept once: functions whose address nothing takes
  # and read-only data. Most of the data are the construction vtables every
  # class derived from a gtkmm widget carries, one per base; bases laid out
  # alike in two classes have byte-identical ones, and the loader dirties
  # each page of them at load (some 1.3 MB of the 5.9 MB).
  target_link_options(app PRIVATE -Wl,--icf=safe -Wl,--ignore-data-address-equality)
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
# grpc++ likewise comes in the gRPC module, loaded with the first channel
# (see app/services/grpc/native). The generated messages' library still names
# grpc++ for its service stubs, which the application never links in: only
# libraries something calls into are recorded as needed.
add_dependencies(app quorvane_grpc)
target_link_options(app PRIVATE -Wl,--as-needed)
set_target_properties(app PROPERTIES
  QUORVANE_GRPC_MODULE ON
  QUORVANE_IMAGING_MODULE ON
  OUTPUT_NAME app
  LIBRARY_OUTPUT_DIRECTORY ${QUORVANE_BUNDLE_DIR}/lib
  LINK_DEPENDS "${_quorvane_app_link_depends}")
