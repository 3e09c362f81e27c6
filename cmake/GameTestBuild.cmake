# How the test programs are compiled. Their own code (fixtures, expectations) builds without
# optimisation while the code under test keeps the build's, over a precompiled header of GoogleTest
# and the standard headers the tests use most: measured on a sample of test files, the two bring a
# test file's compile to about a third (GoogleTest's header alone is most of a test file's parse, and
# its expectations most of the optimiser's work). The benchmarks keep the build's optimisation.

set(GAME_TEST_PCH
  <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <memory> <string> <vector>)

# ccache caches compiles over a precompiled header only when told that the header's macros and time
# stamps may be taken as they are.
function(game_test_build_lean target)
  target_compile_options(${target} PRIVATE -O0)
  target_precompile_headers(${target} PRIVATE ${GAME_TEST_PCH})
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "${GAME_CCACHE_LAUNCHER};CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()
