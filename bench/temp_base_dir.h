// Benchmarks that boot the game get a temporary base directory of their own, removed at exit, so the
// save file the boot writes never lands in the current directory.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "dwr/files/dwr_path.h"

// Makes the folder once per process and sets it as the base directory; false when it cannot be made.
inline bool BenchUseTempBaseDir() {
  static char folder[] = "/tmp/bench_base_XXXXXX";
  static const bool made = [] {
    if (!mkdtemp(folder)) return false;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  if (made) DwrSetBaseDirectory(folder);
  return made;
}
