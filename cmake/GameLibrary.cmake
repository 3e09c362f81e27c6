# One library per source folder. Each library sees only its own headers and those of the libraries it
# names in DEPS, through an include root of its own that holds a single link to its folder, so
#   #include "console/c_task.h"
# compiles only in a library that depends on console. A wrong arrow fails the build.

set(GAME_PROG_LIBRARIES "" CACHE INTERNAL "")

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
endfunction()

# game_prog_library(<target> <folder under src> [DEPS targets...])
# A folder of the game code, an object library: what it may include is limited to its DEPS. The
# objects of every folder are gathered into one archive, linked whole (game_prog, src/CMakeLists.txt),
# so the files that only register themselves stay in, and the declarations a lower folder makes of a
# function an upper one defines still resolve until a port takes them over.
function(game_prog_library target folder)
  cmake_parse_arguments(GL "" "" "DEPS" ${ARGN})
  _game_sources(srcs "${folder}")
  _game_include_root(${target} "${folder}")
  add_library(${target} OBJECT ${srcs})
  target_include_directories(${target} PUBLIC "${_root}")
  target_link_libraries(${target} PUBLIC ${GL_DEPS})
  set(GAME_PROG_LIBRARIES ${GAME_PROG_LIBRARIES} ${target} CACHE INTERNAL "")
endfunction()
