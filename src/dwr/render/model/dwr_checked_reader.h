// Reads of a model or animation stream that never run past its end: each read first checks the bytes
// that remain, and the first one that does not fit marks the reader failed (later reads give zeros
// and nothing). Arrays are sized only after their byte count has been checked against the stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"

class DwrCheckedReader {
 public:
  explicit DwrCheckedReader(DwrStream& stream) : stream_(stream) {}

  bool Ok() const { return ok_; }
  void Fail() { ok_ = false; }

  int32_t S32() {
    int32_t v = 0;
    Bytes(&v, sizeof v);
    return v;
  }
  // A string: u32 length, then the bytes.
  std::string String() {
    const auto length = static_cast<uint32_t>(S32());
    std::string s;
    if (!ok_ || length == 0) return s;
    if (length > stream_.Remaining()) {
      ok_ = false;
      return s;
    }
    s.resize(length);
    Bytes(s.data(), length);
    return ok_ ? s : std::string();
  }
  // count elements of T: refused when count is negative or the bytes do not remain.
  template <typename T>
  bool Array(std::vector<T>& out, int32_t count) {
    out.clear();
    if (!ok_) return false;
    if (count < 0 || uint64_t(count) * sizeof(T) > stream_.Remaining()) return ok_ = false;
    out.resize(static_cast<size_t>(count));
    if (count) Bytes(out.data(), static_cast<uint32_t>(uint64_t(count) * sizeof(T)));
    return ok_;
  }
  // A count followed by that many elements.
  template <typename T>
  bool CountedArray(std::vector<T>& out) {
    return Array(out, S32());
  }
  // Whether `count` records of at least `minimumBytes` each could still follow.
  bool Fits(int32_t count, uint32_t minimumBytes) {
    if (!ok_) return false;
    if (count < 0 || uint64_t(count) * minimumBytes > stream_.Remaining()) return ok_ = false;
    return true;
  }
  void Bytes(void* out, uint32_t count) {
    if (!ok_ || count > stream_.Remaining() || stream_.Read(out, count) != count) {
      ok_ = false;
      std::fill_n(static_cast<uint8_t*>(out), count, uint8_t{0});
    }
  }

 private:
  DwrStream& stream_;
  bool ok_ = true;
};

// The mirror writes.
template <typename T>
void DwrWriteArray(DwrStream& stream, const std::vector<T>& values) {
  stream.WriteS32(static_cast<int32_t>(values.size()));
  if (!values.empty()) stream.Write(values.data(), static_cast<uint32_t>(values.size() * sizeof(T)));
}
