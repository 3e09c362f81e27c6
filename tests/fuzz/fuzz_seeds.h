// What the fuzz targets share: their seed files, written when FUZZ_WRITE_SEEDS names a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Writes the bytes as "seed<n>" in the folder.
inline void FuzzWriteSeed(const char* folder, int n, const void* bytes, size_t size) {
  const std::string path = std::string(folder) + "/seed" + std::to_string(n);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(bytes, 1, size, f);
    std::fclose(f);
  }
}

// Writes the bytes under a name of their own.
inline void FuzzWriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = std::string(folder) + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// From LLVMFuzzerInitialize: with FUZZ_WRITE_SEEDS set, writes the seeds there and ends the program.
inline void FuzzSeedsIfAsked(void (*write)(const char* folder)) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    write(folder);
    std::exit(0);
  }
}

// An input of the targets that pick a reader by their first byte: the rest, copied exactly onto the
// heap so that any access past it is caught. Empty (and `valid` false) for inputs of no byte or past
// 1 MiB.
struct FuzzSelected {
  std::vector<uint8_t> bytes;
  uint8_t selector = 0;
  bool valid = false;
  uint8_t* data() { return bytes.empty() ? nullptr : bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};
inline FuzzSelected FuzzSelect(const uint8_t* data, size_t size) {
  FuzzSelected s;
  if (size < 1 || size > (1u << 20)) return s;
  s.bytes.assign(data + 1, data + size);
  s.selector = data[0];
  s.valid = true;
  return s;
}

// Writes a seed of the multi-reader targets: the selector byte, then the bytes.
inline void FuzzWriteSelectedSeed(const char* folder, int n, uint8_t selector, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> in = {selector};
  in.insert(in.end(), bytes.begin(), bytes.end());
  FuzzWriteSeed(folder, n, in.data(), in.size());
}
