// Seed files for the fuzz targets: FUZZ_WRITE_SEEDS names the folder they go into.
#pragma once

#include <cstdio>
#include <string>

// Writes the bytes as "seed<n>" in the folder.
inline void FuzzWriteSeed(const char* folder, int n, const void* bytes, size_t size) {
  const std::string path = std::string(folder) + "/seed" + std::to_string(n);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(bytes, 1, size, f);
    std::fclose(f);
  }
}
