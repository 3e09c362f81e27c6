// Shared by the world core's fuzz targets: a work-memory heap for the pools and collision systems,
// exact heap copies of the input, and seed files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/sys_memory.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace worldfuzz {

inline void HeapOnce() {
  static bool ready = [] {
    static std::vector<uint8_t> region((16u << 20) + 64);
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(region.data()) + 63) & ~uintptr_t{63});
    SysHeapInit(base, 16u << 20);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
    g_SystemWork->motionScale = 1.0f;
    return true;
  }();
  (void)ready;
}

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
