// Small services of the archive library: Shift-JIS aware search, the library lock and its settings,
// the processor check of the random generator, buffer holders and the key searches of the animation
// code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Shift-JIS bytes.
bool KbnSjisIsLeadByte(uint8_t b);
bool KbnSjisIsTrailByte(uint8_t b);

// Position of the last c in the 0-terminated text, never matching the trail byte of a double-byte
// character; -1 when there is none. c = 0 finds the terminator.
int KbnStrFindLast(const char* text, int c);
// The same over a byte string (up to its first 0 byte).
int KbnStrFindLast(const std::string& text, int c);

// The library lock: the one lock of the archive library's shared state (its current-folder text and
// its settings).
struct KbnLock {
  std::mutex mutex;
};
void KbnLockCreate(KbnLock* lock);
void KbnLockDelete(KbnLock* lock);
void KbnLockEnter(KbnLock* lock);
void KbnLockLeave(KbnLock* lock);
KbnLock* KbnLibraryLock();

// Library-wide values that readers and writers of one set of archives must share. The platform can
// fill them from its configuration before any archive is used; the defaults are built in.
struct KbnSettings {
  std::string defaultKey;          // archive key used when an archive object has no key text
  std::string directoryKeySuffix;  // appended to the archive key to key the directory
  uint32_t generatorSeed = 0;      // default seed of the generator and keying seed of key texts
};
KbnSettings KbnDefaultSettings();
KbnSettings KbnGetSettings();
void KbnSetSettings(const KbnSettings& settings);

// 1 when the processor reports MMX, else 0.
int KbnCpuHasMmx();

// Owns one heap block; the block is freed when the holder goes, also on the way out of an exception.
class KbnBufferHolder {
 public:
  KbnBufferHolder() = default;
  explicit KbnBufferHolder(size_t size) { Allocate(size); }
  // Frees any previous block; false when the allocation fails.
  bool Allocate(size_t size);
  void Free() { block_.reset(); size_ = 0; }
  uint8_t* Get() const { return block_.get(); }
  size_t Size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> block_;
  size_t size_ = 0;
};

// Key searches over ascending 32-bit integer keys (animation key times) at a float position.
// Index of the last key <= x in keys[lo..hi]; lo - 1 when every key is greater.
int KbnFindKeyIndex(const int32_t* keys, int lo, int hi, float x);

class KbnKeySearch {
 public:
  virtual ~KbnKeySearch() = default;
  // Replaceable by a derived class; the default is the bisection of KbnFindKeyIndex.
  virtual int FindKeyIndex(const int32_t* keys, int lo, int hi, float x);
  // The two keys around x: both 0 at or before the first key, both count - 1 at or after the last.
  void FindKeyBracket(int* first, int* second, const int32_t* keys, int count, float x);
};

void KbnFindKeyBracket(int* first, int* second, const int32_t* keys, int count, float x);
