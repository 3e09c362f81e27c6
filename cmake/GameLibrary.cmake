# One library per source folder. Each library sees only its own headers and those of the libraries it
# names in DEPS, through an include root of its own that holds a single link to its folder, so
#   #include "console/c_task.h"
# compiles only in a library that depends on console. A wrong arrow fails the build.

# Every library with its direct dependencies, for the layer test (tests/layers): GAME_LIBRARIES and
# GAME_LIBRARY_DEPS_<target>, global properties.
set_property(GLOBAL PROPERTY GAME_LIBRARIES "")
function(_game_library_record target)
  set_property(GLOBAL APPEND PROPERTY GAME_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY GAME_LIBRARY_DEPS_${target} ${ARGN})
endfunction()

function(_game_include_root target folder)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  set(_root "${root}" PARENT_SCOPE)
endfunction()

# A library's sources are every source file of its folder and of its subfolders (one per concern),
# less the subfolders named as excluded (a library of their own).
function(_game_sources out folder)
  set(dir "${CMAKE_SOURCE_DIR}/src/${folder}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  foreach(sub IN LISTS ARGN)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# game_library(<target> <folder under src> [DEPS targets...] [EXTERNAL targets...] [EXCLUDE subfolders...])
# A static library for the layers below the game code (host, kbn, dwr, console).
function(game_library target folder)
  cmake_parse_arguments(GL "" "" "DEPS;EXTERNAL;EXCLUDE" ${ARGN})
  _game_sources(srcs "${folder}" ${GL_EXCLUDE})
  _game_include_root(${target} "${folder}")
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${_root}")
  target_link_libraries(${target} PUBLIC ${GL_DEPS} ${GL_EXTERNAL})
  _game_library_record(${target} ${GL_DEPS})
endfunction()

# game_prog_library(<target> <folder under src> [WHOLE] [DEPS targets...])
# A folder of the game code, a static library: what it may include is limited to its DEPS, and a
# program takes its members in dependency order, each only when something names it, so a call to a
# library that is not among the DEPS finds nothing to link against unless a member above happened to
# be taken already (the layer test, tests/layers, names every one). WHOLE links every member of the
# library into each program that links it (the enemy-type modules, which only register themselves);
# every library that depends on it names it the same way, as CMake requires of one library.
function(game_prog_library target folder)
  cmake_parse_arguments(GL "WHOLE" "" "DEPS" ${ARGN})
  _game_sources(srcs "${folder}")
  _game_include_root(${target} "${folder}")
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${_root}")
  set(deps "")
  foreach(dep IN LISTS GL_DEPS)
    get_property(whole GLOBAL PROPERTY GAME_PROG_WHOLE_${dep})
    if(whole)
      list(APPEND deps "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${deps})
  if(GL_WHOLE)
    set_property(GLOBAL PROPERTY GAME_PROG_WHOLE_${target} TRUE)
  endif()
  _game_library_record(${target} ${GL_DEPS})
endfunction()
