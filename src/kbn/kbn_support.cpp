/*
 * Gathers independent helpers: a Shift-JIS aware search, the library lock and the settings it
 * guards, a processor check, a heap block holder and key searches. The settings live in one static
 * store that KbnGetSettings and KbnSetSettings copy out and in under the library lock. That mutex
 * is not recursive, so neither may be called by a thread that already holds it.
 */
#include "kbn/kbn_support.h"

#include <algorithm>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool KbnSjisIsLeadByte(uint8_t b) {
  // The XOR joins the two lead ranges into one: 0x81 to 0x9F becomes 0xA1 to 0xBF, and 0xE0 to
  // 0xFC becomes 0xC0 to 0xDC.
  const uint8_t x = b ^ 0x20;
  return x >= 0xA1 && x <= 0xDC;
}

bool KbnSjisIsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Scans forward because only the bytes before it tell whether a byte is a trail: in 83 5C 5C, a
// search for 5C skips index 1 and returns 2.
static int FindLast(const char* text, size_t length, int c) {
  int found = -1;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t wanted = static_cast<uint8_t>(c);
  size_t i = 0;
  for (;;) {
    // Reading the end as 0 stops the loop and lets a search for 0 return the length.
    const uint8_t b = i < length ? p[i] : 0;
    if (b == wanted) found = static_cast<int>(i);
    if (b == 0) break;
    if (KbnSjisIsLeadByte(b) && i + 1 < length && KbnSjisIsTrailByte(p[i + 1])) {
      i += 2;
    } else {
      i += 1;
    }
  }
  return found;
}

int KbnStrFindLast(const char* text, int c) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return FindLast(text, length, c);
}

int KbnStrFindLast(const std::string& text, int c) {
  const size_t end = text.find('\0');
  return FindLast(text.data(), end == std::string::npos ? text.size() : end, c);
}

// The mutex is built and destroyed with the KbnLock itself, so nothing is left to do here.
void KbnLockCreate(KbnLock*) {}
void KbnLockDelete(KbnLock*) {}
void KbnLockEnter(KbnLock* lock) { lock->mutex.lock(); }
void KbnLockLeave(KbnLock* lock) { lock->mutex.unlock(); }

KbnLock* KbnLibraryLock() {
  static KbnLock lock;
  return &lock;
}

namespace {

struct SettingsStore {
  KbnSettings settings = KbnDefaultSettings();
};

SettingsStore& Store() {
  static SettingsStore store;
  return store;
}

}  // namespace

KbnSettings KbnDefaultSettings() {
  KbnSettings s;
  s.defaultKey = "ArchiveKeyDefault";
  s.directoryKeySuffix = "DirKey";
  s.generatorSeed = 0x4B424E31u;
  return s;
}

KbnSettings KbnGetSettings() {
  std::lock_guard<std::mutex> guard(KbnLibraryLock()->mutex);
  return Store().settings;
}

void KbnSetSettings(const KbnSettings& settings) {
  std::lock_guard<std::mutex> guard(KbnLibraryLock()->mutex);
  Store().settings = settings;
}

int KbnCpuHasMmx() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) == 0) return 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  return (edx >> 23) & 1;
#else
  return 0;
#endif
}

bool KbnBufferHolder::Allocate(size_t size) {
  Free();
  // A size of 0 still gets one byte, so Get is not null after a successful call.
  block_.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!block_) return false;
  size_ = size;
  return true;
}

// Bisection: keys of the range before lo are at most x, those from h on are greater. For keys 0,
// 10, 20 and x = 15, lo moves to 2, then h to 2, and 1 is returned. Among equal keys the last one
// wins.
int KbnFindKeyIndex(const int32_t* keys, int lo, int hi, float x) {
  int h = hi + 1;
  while (lo < h) {
    const int m = (lo + h) / 2;
    if (static_cast<float>(keys[m]) > x) {
      h = m;
    } else {
      lo = m + 1;
    }
  }
  return lo - 1;
}

int KbnKeySearch::FindKeyIndex(const int32_t* keys, int lo, int hi, float x) {
  return KbnFindKeyIndex(keys, lo, hi, x);
}

void KbnKeySearch::FindKeyBracket(int* first, int* second, const int32_t* keys, int count, float x) {
  // The count is tested first so that keys[0] is not read from an empty list.
  if (count <= 0 || x <= static_cast<float>(keys[0])) {
    *first = *second = 0;
    return;
  }
  if (x >= static_cast<float>(keys[count - 1])) {
    *first = *second = count - 1;
    return;
  }
  *first = FindKeyIndex(keys, 0, count - 1, x);
  *second = std::min(*first + 1, count - 1);
}

void KbnFindKeyBracket(int* first, int* second, const int32_t* keys, int count, float x) {
  KbnKeySearch search;
  search.FindKeyBracket(first, second, keys, count, x);
}
