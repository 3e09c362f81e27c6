# How the test programs are compiled. Their own code (fixtures, expectations) builds without
# optimisation while the code under test keeps the build's, over a precompiled header of GoogleTest
# and the standard headers the tests use most: measured on a sample of test files, the two bring a
# test file's compile to about a third (GoogleTest's header alone is most of a test file's parse, and
# its expectations most of the optimiser's work). The benchmarks keep the build's optimisation.

set(GAME_TEST_PCH
  <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <memory> <string> <vector>)

# One precompiled header serves every test program: it holds only GoogleTest and standard headers,
# which the test programs' include paths and flags do not change, so each program reuses it instead of
# building its own (about 120 MB and ten seconds of compile a program).
# ccache caches compiles over a precompiled header only when told that the header's macros and time
# stamps may be taken as they are.
# _REENTRANT: SDL's flags define it in the programs that link the platform; every program defines it
# alike, so the one header fits them all (glibc ignores it).
function(_game_test_lean_flags target)
  target_compile_options(${target} PRIVATE -O0)
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "${GAME_CCACHE_LAUNCHER};CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

function(game_test_build_lean target)
  if(NOT TARGET game_test_pch)
    file(WRITE "${CMAKE_BINARY_DIR}/game_test_pch.cpp" "// The shared precompiled header of the test programs.\n")
    add_library(game_test_pch OBJECT "${CMAKE_BINARY_DIR}/game_test_pch.cpp")
    target_link_libraries(game_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(game_test_pch PRIVATE ${GAME_TEST_PCH})
    _game_test_lean_flags(game_test_pch)
  endif()
  _game_test_lean_flags(${target})
  target_precompile_headers(${target} REUSE_FROM game_test_pch)
endfunction()

# The test programs build in unity batches: each batch is one compile of GAME_TEST_UNITY_BATCH of a
# program's files, included by their paths under tests/, so that GoogleTest's and the game's headers
# and the templates they instantiate are compiled once a batch instead of once a file (measured: a
# batch of 16 room tests compiles in about the time of one of them alone). Every test file keeps its
# names in a namespace named after its path, so the files of a batch do not meet. The batches' sources
# name the files relative to tests/, which reaches the compiler as an include folder, so that every
# clone of the project writes the same batches and shares the compiler cache. GAME_TEST_UNITY=OFF
# compiles every file alone (to see that a file includes what it uses).
option(GAME_TEST_UNITY "Compile the test programs in unity batches" ON)
set(GAME_TEST_UNITY_BATCH 16 CACHE STRING "Test files in one unity batch")

# game_test_unity_sources(<out> <target> <files...>): the files, or the batches that include them.
function(game_test_unity_sources out target)
  if(NOT GAME_TEST_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(batches "")
  set(content "")
  set(count 0)
  set(index 0)
  set(files ${ARGN})
  list(LENGTH files total)
  set(seen 0)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${file}")
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR seen "${seen} + 1")
    if(count EQUAL GAME_TEST_UNITY_BATCH OR seen EQUAL total)
      set(batch "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp")
      # Written only when its list changes, so that a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT "${batch}" CONTENT "// ${target}'s unity batch ${index}.\n${content}" @ONLY)
      list(APPEND batches "${batch}")
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
