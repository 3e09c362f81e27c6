// Shared by the world core's fuzz targets: a work-memory heap for the pools and collision systems and
// the seed files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "world/work_heap.h"

namespace worldfuzz {

inline void HeapOnce() { worldtest::WorkHeapOnce(16u << 20); }

inline void WriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = std::string(folder) + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Writes the seeds when FUZZ_WRITE_SEEDS names a folder, then ends the process.
template <class Write>
void SeedsAndExit(const Write& write) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    write(folder);
    std::exit(0);
  }
}

}  // namespace worldfuzz
