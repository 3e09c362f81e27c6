/*
 * Looks up tagged blocks in files that stay in memory and tests a block's offset against the
 * file's size before handing out a pointer. A small table remembers the address and size of each
 * registered file, so that GetDataExt, which gets an address alone, can pass the size on to the
 * checked search. Registration therefore has to come first. The table keeps the caller's pointer
 * and does not own the bytes, so a file should be forgotten before its memory is used for
 * something else.
 */
#include "prog/scenario/data/tag_block.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/reader/read.h"

namespace {

// A null file pointer marks a free entry, which is why forgetting a file writes an empty struct
// back.
struct KnownFile {
  const uint8_t* file;
  uint32_t size;
  bool refused;
  char name[48];
};

KnownFile g_files[TAG_BLOCK_FILES];
uint32_t g_nextFile = 0;
// The address last reported as unknown, so a caller that keeps asking about it gets one message.
// Registering that address clears it.
const void* g_lastUnknown = nullptr;

uint32_t Count(const uint8_t* file) { return DwrLoadLE32(file); }
uint32_t OffsetOf(const uint8_t* file, uint32_t j) { return DwrLoadLE32(file + TAG_BLOCK_HEADER + 4 * j); }
const uint8_t* TagOf(const uint8_t* file, uint32_t n, uint32_t j) { return file + TAG_BLOCK_HEADER + 4 * n + 4 * j; }
// Three blocks need 16 + 8 * 3 = 40 bytes, so 40 is the lowest offset a block may have there.
uint32_t TablesEnd(uint32_t n) { return TAG_BLOCK_HEADER + 8 * n; }

bool OffsetValid(uint32_t offset, uint32_t n, uint32_t size) { return offset >= TablesEnd(n) && offset < size; }

// Bytes from block j to the nearest block that starts after it, or to the file's end.
uint32_t LengthOf(const uint8_t* file, uint32_t size, uint32_t n, uint32_t j) {
  const uint32_t at = OffsetOf(file, j);
  uint32_t end = size;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t o = OffsetOf(file, k);
    // Offsets need not ascend, so all are searched for the nearest later start. With blocks at 40,
    // 100 and 72 in a 128-byte file, block 0 has 32 bytes and block 1 has 28.
    if (o > at && o < end && OffsetValid(o, n, size)) end = o;
  }
  return end - at;
}

KnownFile* Find(const void* file) {
  for (KnownFile& f : g_files)
    if (f.file && f.file == file) return &f;
  return nullptr;
}

std::string TagText(const uint8_t* tag) {
  char text[4];
  for (int i = 0; i < 3; ++i) text[i] = (tag[i] >= 0x20 && tag[i] < 0x7F) ? static_cast<char>(tag[i]) : '?';
  text[3] = '\0';
  return text;
}

}  // namespace

bool TagBlockCountFits(const uint8_t* file, uint32_t size) {
  if (!file || size < TAG_BLOCK_HEADER) return false;
  const uint32_t n = Count(file);
  // Dividing the space left cannot overflow as 8 * n could with a huge count. A 40-byte file takes
  // at most (40 - 16) / 8 = 3 blocks.
  return n <= (size - TAG_BLOCK_HEADER) / 8;
}

bool TagBlockFileWhole(const uint8_t* file, uint32_t size) {
  if (!TagBlockCountFits(file, size)) return false;
  const uint32_t n = Count(file);
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t at = OffsetOf(file, j);
    if (!OffsetValid(at, n, size) && at != size) return false;
  }
  return true;
}

uint8_t* TagBlockFind(uint8_t* file, uint32_t size, const char* tag, int n, uint32_t* length) {
  if (length) *length = 0;
  if (!tag || std::strlen(tag) < 3 || n < 0 || !TagBlockCountFits(file, size)) return nullptr;
  const uint32_t count = Count(file);
  int seen = 0;
  for (uint32_t j = 0; j < count; ++j) {
    if (std::memcmp(TagOf(file, count, j), tag, 3) != 0) continue;
    // Only matching tags are counted, so n = 1 passes over the first match and takes the second.
    if (seen++ != n) continue;
    const uint32_t at = OffsetOf(file, j);
    // A bad offset on the chosen match ends the search; a later block with the same tag does not
    // take its place.
    if (!OffsetValid(at, count, size)) return nullptr;
    if (length) *length = LengthOf(file, size, count, j);
    return file + at;
  }
  return nullptr;
}

uint8_t* TagBlockAt(uint8_t* file, uint32_t size, uint32_t n, uint32_t* length) {
  if (length) *length = 0;
  if (!TagBlockCountFits(file, size)) return nullptr;
  const uint32_t count = Count(file);
  if (n >= count) return nullptr;
  const uint32_t at = OffsetOf(file, n);
  if (!OffsetValid(at, count, size)) return nullptr;
  if (length) *length = LengthOf(file, size, count, n);
  return file + at;
}

bool TagBlockFileRegister(const void* file, uint32_t size, const char* name) {
  if (!file) return false;
  KnownFile* f = Find(file);
  // A free entry first; only when all are taken is one replaced, in turn.
  for (KnownFile& free : g_files)
    if (!f && !free.file) f = &free;
  if (!f) {
    f = &g_files[g_nextFile];
    // The file that is pushed out becomes unknown to GetDataExt.
    g_nextFile = (g_nextFile + 1) % TAG_BLOCK_FILES;
  }
  f->file = static_cast<const uint8_t*>(file);
  f->size = size;
  std::snprintf(f->name, sizeof f->name, "%s", name ? name : "(data)");
  f->refused = !TagBlockCountFits(f->file, size);
  if (g_lastUnknown == file) g_lastUnknown = nullptr;
  char fault[128];
  if (f->refused) {
    if (size < TAG_BLOCK_HEADER)
      std::snprintf(fault, sizeof fault, "%u bytes, too short for a block count", size);
    else
      std::snprintf(fault, sizeof fault, "%u blocks need %llu bytes of tables, the file has %u", Count(f->file),
                    static_cast<unsigned long long>(TAG_BLOCK_HEADER) + 8ull * Count(f->file), size);
    ReadErrorPrint("GetDataExt", f->name, fault);
    return false;
  }
  const uint32_t n = Count(f->file);
  uint32_t refused = 0, first = 0;
  // An empty block at the very end is absent, not a fault.
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t at = OffsetOf(f->file, j);
    if (!OffsetValid(at, n, size) && at != size && refused++ == 0) first = j;
  }
  if (refused) {
    std::snprintf(fault, sizeof fault,
                  "block %u (\"%s\") at 0x%x lies outside the blocks (0x%x to 0x%x); %u block(s) ignored", first,
                  TagText(TagOf(f->file, n, first)).c_str(), OffsetOf(f->file, first), TablesEnd(n), size, refused);
    ReadErrorPrint("GetDataExt", f->name, fault);
  }
  // Bad blocks alone do not refuse the file: lookups test each offset again and answer null for
  // those blocks.
  return true;
}

void TagBlockFileForget(const void* file) {
  if (KnownFile* f = Find(file)) *f = KnownFile{};
}

void TagBlockFilesClear() {
  for (KnownFile& f : g_files) f = KnownFile{};
  g_nextFile = 0;
  g_lastUnknown = nullptr;
}

uint32_t TagBlockFileSize(const void* file) {
  const KnownFile* f = Find(file);
  return f ? f->size : 0;
}

uint8_t* GetDataExt(void* file, const char* tag, int n, uint32_t* length) {
  if (length) *length = 0;
  if (!file) return nullptr;
  const KnownFile* f = Find(file);
  if (!f) {
    if (g_lastUnknown != file) {
      char address[32];
      std::snprintf(address, sizeof address, "%p", file);
      ReadErrorPrint("GetDataExt", address, "not a loaded data file; no block is read from it");
      g_lastUnknown = file;
    }
    return nullptr;
  }
  // Registration has already reported this file, so nothing is printed here.
  if (f->refused) return nullptr;
  return TagBlockFind(static_cast<uint8_t*>(file), f->size, tag, n, length);
}
