# Helpers shared by every folder.

# Adds every subfolder of the current folder that has a CMakeLists.txt. The
# build looks again before each run (`make` configures only once), so a new
# folder is added without configuring by hand.
macro(quorvane_add_subfolders)
  file(GLOB _child_lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _child_lists)
  foreach(_child_list ${_child_lists})
    get_filename_component(_child ${_child_list} DIRECTORY)
    add_subdirectory(${_child})
  endforeach()
endmacro()

# The targets of a type (STATIC_LIBRARY, EXECUTABLE...) defined under a
# folder, its subfolders included.
function(quorvane_targets_under dir type out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(_found)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "${type}")
      list(APPEND _found ${_target})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_subdir ${_subdirs})
    quorvane_targets_under(${_subdir} ${type} _below)
    list(APPEND _found ${_below})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# quorvane_test_world()
# One shared library holding every static library of the platform, the
# application, the gRPC contract and the local backend, linked whole, for the
# test programs. A test program links it in place of the libraries it lists:
# its link is then small and cannot miss an object some library calls into,
# and a touched source relinks this one library rather than every test
# program (test programs do not relink when it changes; they bind to it when
# they start).
#
# The native code is not in it: grpc++, libvips and the libraries only they
# bring (about a hundred of the two hundred a test program loaded) cost every
# test's start-up their mapping and symbol lookups. It comes in a library of
# its own per group below, which a program links when what it lists leads to
# that group. The test world, linked with --as-needed, then names neither
# grpc++ nor libvips: like the application library, a program without the
# groups loads the bundle's modules on first use, found beside the test world.
set(QUORVANE_TEST_NATIVE_GROUPS grpc imaging devserver devserver_grpc)
# The static libraries of each group, the pkg-config modules that tell a
# program leads to it, and the groups it links in turn.
set(QUORVANE_TEST_NATIVE_grpc_LIBS app_grpc_native vorn_proto_grpc)
set(QUORVANE_TEST_NATIVE_grpc_MARKS PkgConfig::GRPCPP PkgConfig::NATIVE_GRPCPP)
set(QUORVANE_TEST_NATIVE_imaging_LIBS platform_image_vips)
set(QUORVANE_TEST_NATIVE_imaging_MARKS PkgConfig::VIPS)
# The local backend draws with libvips; its gRPC server apart.
set(QUORVANE_TEST_NATIVE_devserver_LIBS devserver_core)
set(QUORVANE_TEST_NATIVE_devserver_USES imaging)
set(QUORVANE_TEST_NATIVE_devserver_grpc_LIBS devserver_grpc)
set(QUORVANE_TEST_NATIVE_devserver_grpc_USES devserver grpc)

# The static libraries and outside dependencies <libs> link directly.
function(_quorvane_outside_of libs all out)
  set(_outside)
  foreach(_lib ${libs})
    get_target_property(_deps ${_lib} LINK_LIBRARIES)
    if(NOT _deps)
      continue()
    endif()
    foreach(_dep ${_deps})
      if(NOT _dep IN_LIST all)
        list(APPEND _outside ${_dep})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _outside)
  set(${out} ${_outside} PARENT_SCOPE)
endfunction()

function(quorvane_test_world)
  set(_all)
  foreach(_dir proto platform embedding app devserver)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      quorvane_targets_under(${CMAKE_SOURCE_DIR}/${_dir} STATIC_LIBRARY _found)
      list(APPEND _all ${_found})
    endif()
  endforeach()
  list(REMOVE_ITEM _all quorvane_library_pch_host)
  set(_libs ${_all})
  foreach(_group ${QUORVANE_TEST_NATIVE_GROUPS})
    list(REMOVE_ITEM _libs ${QUORVANE_TEST_NATIVE_${_group}_LIBS})
  endforeach()
  _quorvane_outside_of("${_libs}" "${_all}" _outside)
  add_library(quorvane_test_world SHARED ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_options(quorvane_test_world PRIVATE -Wl,-Bsymbolic-functions -Wl,--as-needed)
  # By file, not by target: CMake would add each library's own dependencies
  # again without the whole-archive feature, which it refuses.
  set(_archives)
  foreach(_lib ${_libs})
    list(APPEND _archives $<TARGET_FILE:${_lib}>)
  endforeach()
  add_dependencies(quorvane_test_world ${_libs})
  target_link_libraries(quorvane_test_world PRIVATE -Wl,--whole-archive ${_archives} -Wl,--no-whole-archive)
  target_link_libraries(quorvane_test_world PUBLIC ${_outside})
  foreach(_lib ${_all})
    target_include_directories(quorvane_test_world SYSTEM INTERFACE
      $<TARGET_PROPERTY:${_lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(quorvane_test_world INTERFACE
      $<TARGET_PROPERTY:${_lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  # The bundle's modules beside the test world, where the code that loads
  # them looks (as the application library finds them beside itself).
  quorvane_modules_beside(quorvane_test_world quorvane_grpc quorvane_imaging)

  # One library per group of native code: its static libraries linked whole,
  # everything else from the test world or the groups it uses.
  foreach(_group ${QUORVANE_TEST_NATIVE_GROUPS})
    set(_target quorvane_test_${_group})
    set(_members ${QUORVANE_TEST_NATIVE_${_group}_LIBS})
    _quorvane_outside_of("${_members}" "${_all}" _group_outside)
    add_library(${_target} SHARED ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
    target_link_options(${_target} PRIVATE -Wl,-Bsymbolic-functions)
    set(_archives)
    foreach(_lib ${_members})
      list(APPEND _archives $<TARGET_FILE:${_lib}>)
    endforeach()
    add_dependencies(${_target} ${_members})
    target_link_libraries(${_target} PRIVATE -Wl,--whole-archive ${_archives} -Wl,--no-whole-archive)
    # By file: CMake puts a shared library's dependencies after it on a
    # program's link line, which would move the test world behind the
    # groups, where every lookup of its symbols would walk them first.
    set(_uses quorvane_test_world)
    foreach(_used ${QUORVANE_TEST_NATIVE_${_group}_USES})
      list(APPEND _uses quorvane_test_${_used})
    endforeach()
    foreach(_used ${_uses})
      target_link_libraries(${_target} PRIVATE $<TARGET_FILE:${_used}>)
    endforeach()
    add_dependencies(${_target} ${_uses})
    target_link_libraries(${_target} PUBLIC ${_group_outside})
    list(APPEND _outside ${_group_outside})
  endforeach()
  list(REMOVE_DUPLICATES _outside)

  # Every library, native ones included, and everything they link outside:
  # what a test program may list, and what the benchmarks link.
  set_property(GLOBAL PROPERTY QUORVANE_TEST_WORLD_LIBS ${_all})
  set_property(GLOBAL PROPERTY QUORVANE_TEST_WORLD_OUTSIDE ${_outside})
  # The loader looks every symbol up library by library in load order, and
  # a test program loads some hundred: named right after the test world,
  # the libraries most symbols come from load first, which halves the work of
  # every test's start-up (scripts/test-library-order makes the list again).
  # A line names the groups that bring the library, none for the test world:
  # a program is given those it loads anyway. A library this machine lacks is
  # left out of the order, not the program.
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/test-library-order _lines REGEX "^[^#]")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/cmake/test-library-order)
  set(_ordered)
  foreach(_line ${_lines})
    string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
    list(POP_FRONT _fields _soname)
    find_library(_path NAMES ${_soname} NO_CACHE)
    if(_path)
      if(NOT _fields)
        set(_fields world)
      endif()
      string(REPLACE ";" "," _groups "${_fields}")
      list(APPEND _ordered "${_groups}=${_path}")
    endif()
    unset(_path)
  endforeach()
  set_property(GLOBAL PROPERTY QUORVANE_TEST_WORLD_ORDER ${_ordered})
endfunction()

# The native groups a test program leads to through what it lists: a member
# of the group, or a library that links one or one of the group's marks,
# however deep; and the groups those use (what a member links is its group's
# to say: the backend links its gRPC server for its own program). Groups come
# in the order QUORVANE_TEST_NATIVE_GROUPS names them.
function(_quorvane_test_groups libs out)
  set(_raw)
  foreach(_lib ${libs})
    _quorvane_groups_of("${_lib}" _found _cyclic)
    list(APPEND _raw ${_found})
  endforeach()
  set(_closed)
  while(_raw)
    list(POP_FRONT _raw _group)
    if(NOT _group IN_LIST _closed)
      list(APPEND _closed ${_group})
      list(APPEND _raw ${QUORVANE_TEST_NATIVE_${_group}_USES})
    endif()
  endwhile()
  set(_ordered)
  foreach(_group ${QUORVANE_TEST_NATIVE_GROUPS})
    if(_group IN_LIST _closed)
      list(APPEND _ordered ${_group})
    endif()
  endforeach()
  set(${out} ${_ordered} PARENT_SCOPE)
endfunction()

# The groups one library leads to, each library's worked out once for the
# whole configuration (walking every program's libraries afresh took most of
# it). <cyclic> tells that the walk met a library already on its path: what
# that library adds comes in where it is walked, so answers found on the way
# there are not kept.
function(_quorvane_groups_of lib out cyclic)
  set(${cyclic} FALSE PARENT_SCOPE)
  set(_key _QUORVANE_GROUPS_OF_${lib})
  get_property(_known GLOBAL PROPERTY ${_key} SET)
  if(_known)
    get_property(_groups GLOBAL PROPERTY ${_key})
    set(${out} "${_groups}" PARENT_SCOPE)
    return()
  endif()
  get_property(_path GLOBAL PROPERTY _QUORVANE_GROUPS_PATH)
  if(lib IN_LIST _path)
    set(${out} "" PARENT_SCOPE)
    set(${cyclic} TRUE PARENT_SCOPE)
    return()
  endif()
  set(_groups)
  set(_met_cycle FALSE)
  # A generator expression or a flag leads nowhere.
  if(NOT lib MATCHES "^\\$<|^-")
    set(_member FALSE)
    foreach(_group ${QUORVANE_TEST_NATIVE_GROUPS})
      if(lib IN_LIST QUORVANE_TEST_NATIVE_${_group}_LIBS OR lib IN_LIST QUORVANE_TEST_NATIVE_${_group}_MARKS)
        list(APPEND _groups ${_group})
        set(_member TRUE)
      endif()
    endforeach()
    if(NOT _member AND TARGET ${lib})
      get_target_property(_type ${lib} TYPE)
      set(_deps)
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_deps ${lib} LINK_LIBRARIES)
      endif()
      get_target_property(_interface ${lib} INTERFACE_LINK_LIBRARIES)
      set_property(GLOBAL APPEND PROPERTY _QUORVANE_GROUPS_PATH "${lib}")
      foreach(_dep IN LISTS _deps _interface)
        _quorvane_groups_of("${_dep}" _found _dep_cyclic)
        list(APPEND _groups ${_found})
        if(_dep_cyclic)
          set(_met_cycle TRUE)
        endif()
      endforeach()
      set_property(GLOBAL PROPERTY _QUORVANE_GROUPS_PATH "${_path}")
      list(REMOVE_DUPLICATES _groups)
    endif()
  endif()
  if(_met_cycle)
    set(${cyclic} TRUE PARENT_SCOPE)
  else()
    set_property(GLOBAL PROPERTY ${_key} "${_groups}")
  endif()
  set(${out} "${_groups}" PARENT_SCOPE)
endfunction()

# quorvane_link_every_library(<target>...)
# For programs that link static libraries by list (the benchmarks): every
# library the test world holds is linked too, in one group after the list, so
# an object pulled in finds whatever it calls. Which objects a link pulls in
# differs between compilers (what each emits inline), so a list that links
# with one can miss a library with the other. A program that lists none of
# them (the bare GTK window the start-up benchmark compares with) stays bare.
function(quorvane_link_every_library)
  get_property(_libs GLOBAL PROPERTY QUORVANE_TEST_WORLD_LIBS)
  get_property(_outside GLOBAL PROPERTY QUORVANE_TEST_WORLD_OUTSIDE)
  set(_archives)
  foreach(_lib ${_libs})
    list(APPEND _archives $<TARGET_FILE:${_lib}>)
  endforeach()
  foreach(_target ${ARGN})
    get_target_property(_listed ${_target} LINK_LIBRARIES)
    set(_links_one FALSE)
    foreach(_lib ${_listed})
      if(_lib IN_LIST _libs)
        set(_links_one TRUE)
      endif()
    endforeach()
    if(NOT _links_one)
      continue()
    endif()
    add_dependencies(${_target} ${_libs})
    target_link_libraries(${_target} PRIVATE -Wl,--start-group ${_archives} -Wl,--end-group ${_outside})
  endforeach()
endfunction()

# What each test program that takes libraries from the test world links
# right after it: the native groups it leads to and the load order of what
# it loads.
function(_quorvane_link_world_programs)
  get_property(_programs GLOBAL PROPERTY QUORVANE_TEST_WORLD_PROGRAMS)
  get_property(_order GLOBAL PROPERTY QUORVANE_TEST_WORLD_ORDER)
  foreach(_program ${_programs})
    get_target_property(_listed ${_program} QUORVANE_TEST_LISTED)
    _quorvane_test_groups("${_listed}" _groups)
    # Programs share a handful of group sets: each set's link is made once.
    string(REPLACE ";" "," _set "world;${_groups}")
    get_property(_link GLOBAL PROPERTY _QUORVANE_NATIVE_LINK_${_set})
    if(NOT _link)
      set(_natives)
      foreach(_group ${_groups})
        list(APPEND _natives quorvane_test_${_group})
      endforeach()
      set(_loaded)
      foreach(_entry ${_order})
        string(REGEX MATCH "^[^=]*" _by "${_entry}")
        string(REGEX REPLACE "^[^=]*=" "" _path "${_entry}")
        string(REPLACE "," ";" _by "${_by}")
        foreach(_group world ${_groups})
          if(_group IN_LIST _by)
            list(APPEND _loaded ${_path})
            break()
          endif()
        endforeach()
      endforeach()
      set(_link "${_natives};-Wl,--push-state,--no-as-needed;${_loaded};-Wl,--pop-state")
      set_property(GLOBAL PROPERTY _QUORVANE_NATIVE_LINK_${_set} "${_link}")
    endif()
    set_target_properties(${_program} PROPERTIES QUORVANE_TEST_NATIVE_LINK "${_link}")
  endforeach()
endfunction()

# quorvane_test(NAME <name> LABEL unit|integration|ui SOURCES ... LIBS ... [ENV var=value...] [OWN_LINK])
# One GoogleTest program; each test case is registered with CTest and labelled.
# Its sources are compiled in unity batches (see CMakeLists.txt) with the
# precompiled header every test program shares (tests/CMakeLists.txt).
include(GoogleTest)
find_package(GTest REQUIRED)
# Sanitized programs start and run several times slower; their deadlines
# (the test's own and that of listing its cases) stretch with them.
if(QUORVANE_SANITIZE)
  set(QUORVANE_TEST_TIME_SCALE 3)
  # Reports name functions and lines (clang 16's own symbolizer is not
  # packaged apart; any version reads the line tables).
  find_program(QUORVANE_SYMBOLIZER NAMES llvm-symbolizer-16 llvm-symbolizer)
else()
  set(QUORVANE_TEST_TIME_SCALE 1)
endif()
function(quorvane_test)
  cmake_parse_arguments(T "OWN_LINK;SERIAL" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${QUORVANE_TEST_TIME_SCALE}")
  # Listing runs the program through its emulator too (a keyring session
  # takes seconds to start), so it gets more than CMake's five seconds.
  math(EXPR _discovery_timeout "20 * ${QUORVANE_TEST_TIME_SCALE}")
  add_executable(${T_NAME} ${T_SOURCES})
  if(NOT TARGET quorvane_test_display)
    add_library(quorvane_test_display OBJECT ${CMAKE_SOURCE_DIR}/tests/test_display.cpp)
  endif()
  # Libraries held by the test world come from it; the rest (test helpers,
  # programs of their own) are linked as listed, after it. OWN_LINK links the
  # listed libraries alone, for a program that checks what its process loads.
  set(_world)
  if(NOT T_OWN_LINK)
    get_property(_world GLOBAL PROPERTY QUORVANE_TEST_WORLD_LIBS)
  endif()
  set(_libs)
  set(_from_world FALSE)
  foreach(_lib ${T_LIBS})
    if(_lib IN_LIST _world)
      set(_from_world TRUE)
    else()
      list(APPEND _libs ${_lib})
    endif()
  endforeach()
  set(_common quorvane_test_display GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads
    nlohmann_json::nlohmann_json)
  if(_from_world)
    # The native groups it needs and their share of the load order are read
    # from the libraries it lists, however deep, once every library is
    # defined (_quorvane_link_world_programs).
    target_link_libraries(${T_NAME} PRIVATE quorvane_test_world "$<TARGET_PROPERTY:QUORVANE_TEST_NATIVE_LINK>"
      ${_libs} ${_common})
    set_target_properties(${T_NAME} PROPERTIES QUORVANE_TEST_LISTED "${T_LIBS}")
    get_property(_deferred GLOBAL PROPERTY QUORVANE_TEST_WORLD_PROGRAMS)
    if(NOT _deferred)
      cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _quorvane_link_world_programs)
    endif()
    set_property(GLOBAL APPEND PROPERTY QUORVANE_TEST_WORLD_PROGRAMS ${T_NAME})
  else()
    target_link_libraries(${T_NAME} PRIVATE ${_libs} ${_common})
  endif()
  target_precompile_headers(${T_NAME} REUSE_FROM quorvane_test_pch)
  # For the header's own text, should the compiler ever read it.
  target_include_directories(${T_NAME} SYSTEM PRIVATE ${QUORVANE_LIBRARY_PCH_GTKMM_INCLUDE_DIRS})
  # Should a program's flags ever part from the header's, it builds without
  # the header, slower, rather than fails.
  target_compile_options(${T_NAME} PRIVATE -Wno-error=invalid-pch)
  set(_props LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  if(T_LABEL STREQUAL "ui")
    # A display of its own while it runs (see scripts/run-tests).
    list(APPEND _props RESOURCE_GROUPS displays:1)
  endif()
  if(T_SERIAL)
    # Types into a real program's window and times its pages: alone.
    list(APPEND _props RUN_SERIAL TRUE)
  endif()
  if(QUORVANE_SANITIZE)
    # Leaks that belong to system libraries, each listed with its reason.
    list(APPEND T_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp")
    # Undefined behaviour fails the test, as a memory error does, with the
    # stack of where it happened.
    list(APPEND T_ENV "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    if(QUORVANE_SYMBOLIZER)
      list(APPEND T_ENV "ASAN_SYMBOLIZER_PATH=${QUORVANE_SYMBOLIZER}")
    endif()
  endif()
  if(T_ENV)
    # Set by coreutils' env in front of the program (and of its emulator,
    # when it has one), not as the ENVIRONMENT property: each discovered test
    # is given its properties as one flat list, where every variable after the
    # first was read as the name of a property and the test never had it.
    get_target_property(_emulator ${T_NAME} CROSSCOMPILING_EMULATOR)
    if(NOT _emulator)
      set(_emulator)
    endif()
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${QUORVANE_ENV};${T_ENV};${_emulator}")
  endif()
  # Names carry their program, so two programs may share a suite name. A
  # table case is named by its own name (or index), never by its printed
  # value: a value without a printer prints its bytes, addresses included,
  # which change from build to build and pad every progress line.
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT ${_discovery_timeout} TEST_PREFIX "${T_NAME}:" PROPERTIES ${_props})
endfunction()

# quorvane_classic_link(<target>...)
# Links with the default linker instead of mold, for what mold links wrongly.
function(quorvane_classic_link)
  foreach(target ${ARGN})
    target_link_options(${target} PRIVATE -fuse-ld=bfd)
  endforeach()
endfunction()

# quorvane_loadable_module(<name> CODE <static library> ENTRY <function>)
# A library of the bundle's lib/, lib<name>.so, that the program opens on
# first use: the static library linked whole, and only its entry function,
# which answers the module's table of calls, seen from outside.
function(quorvane_loadable_module name)
  cmake_parse_arguments(M "" "CODE;ENTRY" "" ${ARGN})
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${M_CODE}>")
  set(_exports ${CMAKE_CURRENT_BINARY_DIR}/${name}_exports.map)
  file(WRITE ${_exports} "{\n  global: ${M_ENTRY};\n  local: *;\n};\n")
  target_link_options(${name} PRIVATE -Wl,--version-script=${_exports} ${QUORVANE_NO_UNDEFINED})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${QUORVANE_BUNDLE_DIR}/lib
    LINK_DEPENDS ${_exports})
endfunction()

# quorvane_modules_beside(<target> <module>...)
# Links the bundle's modules into <target>'s folder once it is built: code
# loaded from there finds them beside itself, as the application library
# finds them in the bundle.
function(quorvane_modules_beside target)
  add_dependencies(${target} ${ARGN})
  foreach(_module ${ARGN})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${_module}>
              $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:${_module}>)
  endforeach()
endfunction()

# quorvane_app_library(<name> SOURCES ... [LIBS ...])
# A static library of the application; every one of them is linked whole into
# libapp.so. Headers that everything includes stay light: no gtkmm, grpc or
# nlohmann/json.hpp in them (use nlohmann/json_fwd.hpp).
function(quorvane_app_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUORVANE_APP_LIBS ${name})
endfunction()

find_package(nlohmann_json 3.11 REQUIRED)

# One precompiled header for every library of the platform, the embedding,
# the application, the plug-ins and the local backend: the standard library,
# nlohmann/json, GLib and the gtkmm headers most files include, and the async
# and provider headers nearly every application file does. Parsing those
# headers was most of a library object's compile time. A library with a
# precompiled header of its own keeps it. The libraries are built with the same flags, so the
# header is made once; a library whose flags part from it builds without it,
# slower, rather than fails. Being precompiled, these headers are seen by
# every file of those libraries, included or not: a file still includes what
# it uses, which a build with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON checks.
set(QUORVANE_LIBRARY_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map> <memory>
  <optional> <set> <stdexcept> <string> <string_view> <utility> <variant> <vector>
  <nlohmann/json.hpp> <glib.h> <glibmm/ustring.h> <sigc++/sigc++.h>
  <gtkmm/box.h> <gtkmm/button.h> <gtkmm/label.h> <gtkmm/stylecontext.h>
  [["platform/async/future.h"]] [["platform/state/providers.h"]])
pkg_check_modules(QUORVANE_LIBRARY_PCH_GTKMM REQUIRED IMPORTED_TARGET GLOBAL gtkmm-3.0)
# quorvane_library_pch(<target>...): libraries without a precompiled header
# of their own take the shared one.
function(quorvane_library_pch)
  if(NOT TARGET quorvane_library_pch_host)
    add_library(quorvane_library_pch_host STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
    _quorvane_shared_pch_host(quorvane_library_pch_host)
  endif()
  _quorvane_reuse_shared_pch(quorvane_library_pch_host "^(STATIC|SHARED|MODULE)_LIBRARY$" ${ARGN})
endfunction()

# quorvane_program_pch(<target>...): the same header for programs built with
# the libraries' flags (the benchmarks). A program is position-independent
# in another way than a library, which a precompiled header must match, so
# they have a host of their own.
function(quorvane_program_pch)
  if(NOT TARGET quorvane_program_pch_host)
    add_executable(quorvane_program_pch_host ${CMAKE_SOURCE_DIR}/cmake/pch_program_anchor.cpp)
    _quorvane_shared_pch_host(quorvane_program_pch_host)
  endif()
  _quorvane_reuse_shared_pch(quorvane_program_pch_host "^EXECUTABLE$" ${ARGN})
endfunction()

function(_quorvane_shared_pch_host host)
  target_link_libraries(${host} PRIVATE nlohmann_json::nlohmann_json
    PkgConfig::QUORVANE_LIBRARY_PCH_GTKMM Threads::Threads)
  target_precompile_headers(${host} PRIVATE ${QUORVANE_LIBRARY_PCH_HEADERS})
endfunction()

# Each target of a type matching <types> that has no header of its own, and
# no C sources (the header is C++), reuses <host>'s.
function(_quorvane_reuse_shared_pch host types)
  foreach(_target ${ARGN})
    get_target_property(_type ${_target} TYPE)
    get_target_property(_own ${_target} PRECOMPILE_HEADERS)
    get_target_property(_reused ${_target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(_c_sources ${_target} SOURCES)
    list(FILTER _c_sources INCLUDE REGEX "\\.c$")
    if(NOT _type MATCHES "${types}" OR _own OR _reused OR _c_sources OR _target STREQUAL "${host}")
      continue()
    endif()
    target_precompile_headers(${_target} REUSE_FROM ${host})
    target_compile_options(${_target} PRIVATE -Wno-error=invalid-pch)
  endforeach()
endfunction()
