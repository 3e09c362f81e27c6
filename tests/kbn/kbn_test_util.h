// Helpers of the archive library tests: a temporary folder and whole-file reads and writes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace kbntest {

// Owns one folder for its lifetime and deletes it with everything inside. Pass it by reference,
// since the destructor of a copy would remove the folder while the original still uses it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kbn_test_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place and returns the same pointer, so it needs a
    // writable string and not a literal.
    char* made = mkdtemp(pattern.data());
    path_ = made != nullptr ? made : pattern;
  }
  ~TempDir() {
    // The error_code overloads report failure without throwing, which matters in a destructor. The
    // owner's rights are restored first, since a folder without them could not be emptied.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Creates the parent folders first, because ofstream creates only the file itself. Existing
// content is replaced.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take raw bytes and skip no whitespace. A file that cannot be opened
  // gives an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Text-like data that compresses, with a stretch of noise every so often.
inline std::vector<uint8_t> MixedData(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  static const char* words[] = {"alpha ", "bravo ", "charlie ", "delta ", "echo ", "foxtrot\n", "golf "};
  size_t i = 0;
  while (i < n) {
    // About one turn in sixteen writes up to 200 random bytes, the others one word. Both loops
    // test i against n, so the last piece is cut to fit exactly.
    if (rng() % 16 == 0) {
      for (int k = 0; k < 200 && i < n; ++k) out[i++] = static_cast<uint8_t>(rng());
    } else {
      const char* w = words[rng() % 7];
      for (const char* p = w; *p && i < n; ++p) out[i++] = static_cast<uint8_t>(*p);
    }
  }
  return out;
}

inline std::vector<uint8_t> RandomData(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

}  // namespace kbntest
