// Writes the demo data set that lets the program start on a machine without game data (demo_files.h
// lists what it holds). Files that exist are left alone, so real data copied into the folder is never
// overwritten.
//
// usage: demo_data <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "demo_files.h"

namespace fs = std::filesystem;

namespace {

bool WriteIfMissing(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "demo_data: %s could not be written\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_data <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  bool ok = true;
  for (const demo::File& f : demo::All()) ok &= WriteIfMissing(root / f.path, f.bytes);
  return ok ? 0 : 1;
}
