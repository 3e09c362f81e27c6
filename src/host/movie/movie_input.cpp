/*
 * Gives the decoder one seekable view of bytes, backed by an open host file or by a vector in
 * memory. The factory functions hide the two classes and set their cursors to 0. Both classes keep
 * the cursor between 0 and the size on a seek and leave it alone when they refuse one.
 */
#include "host/movie/movie_input.h"

#include <cstdio>
#include <cstring>

namespace host {

namespace {

// Owns the handle and closes it on destruction. The size is the one measured at opening and is not
// updated.
class FileInput final : public MovieInput {
 public:
  FileInput(std::FILE* file, int64_t size) : file_(file), size_(size) {}
  ~FileInput() override { std::fclose(file_); }
  size_t Read(uint8_t* out, size_t size) override {
    const size_t n = std::fread(out, 1, size, file_);
    // Advanced by the bytes really read, so Tell can answer without asking the file.
    at_ += static_cast<int64_t>(n);
    return n;
  }
  bool SeekTo(int64_t offset) override {
    if (offset < 0 || offset > size_ || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    at_ = offset;
    return true;
  }
  int64_t Tell() const override { return at_; }
  int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  int64_t size_;
  int64_t at_ = 0;
};

class MemoryInput final : public MovieInput {
 public:
  explicit MemoryInput(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t Read(uint8_t* out, size_t size) override {
    // Cannot wrap below zero, because at_ never passes the size: SeekTo refuses larger offsets and
    // Read adds at most what is left.
    const size_t left = bytes_.size() - at_;
    const size_t n = size < left ? size : left;
    if (n) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool SeekTo(int64_t offset) override {
    // The negative check must come first, since the cast would turn such an offset into a huge
    // number.
    if (offset < 0 || static_cast<uint64_t>(offset) > bytes_.size()) return false;
    at_ = static_cast<size_t>(offset);
    return true;
  }
  int64_t Tell() const override { return static_cast<int64_t>(at_); }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

}  // namespace

std::unique_ptr<MovieInput> MovieFileInput(const std::string& hostPath) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return nullptr;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  const long size = std::ftell(f);
  // Measuring left the position at the end; it must return to the start to agree with the at_ of 0
  // in a new FileInput.
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return std::make_unique<FileInput>(f, static_cast<int64_t>(size));
}

std::unique_ptr<MovieInput> MovieMemoryInput(const uint8_t* data, size_t size) {
  return std::make_unique<MemoryInput>(std::vector<uint8_t>(data, data + size));
}

std::unique_ptr<MovieInput> MovieMemoryInput(std::vector<uint8_t> bytes) {
  return std::make_unique<MemoryInput>(std::move(bytes));
}

}  // namespace host
