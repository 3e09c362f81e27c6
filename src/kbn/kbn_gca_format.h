// The records of a GCA archive as they lie on disk. Every field is little-endian and goes through the
// helpers of kbn_endian.h; the structs give the layout, Load/Store move them to and from bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kbn/kbn_endian.h"

// Also the capacity of the solid buffer, and the unit in which the creator codes file data and
// directory. Changing it changes where blocks begin and end in the archive.
inline constexpr uint32_t kGcaPieceSize = 1u << 20;  // data move and code in pieces of 1 MiB

// Directory flags of the legacy headers.
enum : uint32_t {
  GCA_LEGACY_DIR_COMPRESSED = 0x1,
  GCA_LEGACY_DIR_CRC = 0x2,
  GCA_LEGACY_DIR_ENCIPHERED = 0x4,
};

// Entry flags of the legacy entries (they act archive-wide).
enum : uint32_t {
  GCA_LEGACY_ENTRY_COMPRESSED = 0x1,
  GCA_LEGACY_ENTRY_CRC = 0x2,
  GCA_LEGACY_ENTRY_ENCIPHERED = 0x4,
};

// Flags of the "GCA3" header.
enum : uint32_t {
  // Directory flags sit in the low bits and data flags from 0x10 up, so they combine freely: a
  // compressed, enciphered directory over compressed data is 0x13.
  GCA_DIR_COMPRESSED = 0x1,
  GCA_DIR_ENCIPHERED = 0x2,
  GCA_DATA_COMPRESSED = 0x10,
  GCA_DATA_ENCIPHERED = 0x20,
  GCA_SOLID = 0x100,
};

inline constexpr uint32_t kGcaAttributeFolder = 0x10;
// 0x1FFF is 8191, well below the 65535 bytes that a "GCA3" name length can express.
inline constexpr uint32_t kGcaLegacyNameMax = 0x1FFF;

// Leads the archive and points past the file data. innerOffset counts from the wrapper's own first
// byte, so its smallest value as written by the creator is 16.
struct GcaWrapperHeader {
  uint8_t magic[4];  // "GCAX"
  uint32_t reserved;
  uint64_t innerOffset;
};
// The helpers below use literal byte offsets, not offsetof. These checks make the build fail if a
// struct edit moves a field away from its place on disk.
static_assert(sizeof(GcaWrapperHeader) == 16);
static_assert(offsetof(GcaWrapperHeader, reserved) == 4);
static_assert(offsetof(GcaWrapperHeader, innerOffset) == 8);

struct GcaLegacyHeader {
  uint8_t magic[4];  // "GCA0" or "GCA1"
  uint32_t flags;
  uint32_t count;
  uint32_t headerSize;  // 16 + directory block length
};
static_assert(sizeof(GcaLegacyHeader) == 16);
static_assert(offsetof(GcaLegacyHeader, headerSize) == 12);

// Sizes are 32-bit here, and storedSize comes before size, the reverse of GcaEntry; copying one
// record over the other would mix up the fields.
struct GcaLegacyEntry {
  uint32_t flags;
  uint32_t crc;
  uint32_t unused;
  uint32_t storedSize;
  uint32_t size;
  uint32_t attributes;
  uint64_t time;
};
static_assert(sizeof(GcaLegacyEntry) == 32);
static_assert(offsetof(GcaLegacyEntry, storedSize) == 12);
static_assert(offsetof(GcaLegacyEntry, time) == 24);

// For a plain directory with the single entry "a.txt", total is 32 + 32 + 2 + 5 = 71. The fields
// from check onwards form the 16 bytes that are enciphered with the directory, so their position
// matters as well as their order.
struct GcaHeader {
  uint8_t magic[4];  // "GCA3"
  uint32_t flags;
  uint64_t total;  // 32 + directory block length
  uint32_t check;
  uint32_t crc;
  uint64_t count;
};
static_assert(sizeof(GcaHeader) == 32);
static_assert(offsetof(GcaHeader, total) == 8);
static_assert(offsetof(GcaHeader, check) == 16);
static_assert(offsetof(GcaHeader, crc) == 20);
static_assert(offsetof(GcaHeader, count) == 24);

// Also the reader's in-memory entry record for every version.
struct GcaEntry {
  uint32_t crc;
  uint32_t attributes;
  uint64_t time;
  uint64_t size;
  uint64_t storedSize;
};
static_assert(sizeof(GcaEntry) == 32);
static_assert(offsetof(GcaEntry, time) == 8);
static_assert(offsetof(GcaEntry, size) == 16);
static_assert(offsetof(GcaEntry, storedSize) == 24);

struct GcaMarkerBlockHeader {
  uint8_t tag[4];  // "GCAS"
  uint32_t length;  // whole block, CRC word included
};
static_assert(sizeof(GcaMarkerBlockHeader) == 8);

// Copies the magic without judging it, so the caller has to compare it. p must have 16 readable
// bytes; it needs no alignment here because fields are picked out by offset.
inline GcaWrapperHeader GcaLoadWrapper(const uint8_t* p) {
  GcaWrapperHeader h;
  for (int i = 0; i < 4; ++i) h.magic[i] = p[i];
  h.reserved = KbnLoadU32(p + 4);
  h.innerOffset = KbnLoadU64(p + 8);
  return h;
}

// Must stay the mirror of GcaLoadWrapper: an offset changed in one has to change in the other. The
// same holds for each Load/Store pair below.
inline void GcaStoreWrapper(uint8_t* p, const GcaWrapperHeader& h) {
  for (int i = 0; i < 4; ++i) p[i] = h.magic[i];
  KbnStoreU32(p + 4, h.reserved);
  KbnStoreU64(p + 8, h.innerOffset);
}

// Neither count nor headerSize is checked against the data that follows; the caller has to do that
// before relying on them.
inline GcaLegacyHeader GcaLoadLegacyHeader(const uint8_t* p) {
  GcaLegacyHeader h;
  for (int i = 0; i < 4; ++i) h.magic[i] = p[i];
  h.flags = KbnLoadU32(p + 4);
  h.count = KbnLoadU32(p + 8);
  h.headerSize = KbnLoadU32(p + 12);
  return h;
}

inline void GcaStoreLegacyHeader(uint8_t* p, const GcaLegacyHeader& h) {
  for (int i = 0; i < 4; ++i) p[i] = h.magic[i];
  KbnStoreU32(p + 4, h.flags);
  KbnStoreU32(p + 8, h.count);
  KbnStoreU32(p + 12, h.headerSize);
}

// Reads 32 bytes at p, so entry i of a directory lies at 32 * i. The unused word is loaded too,
// which lets a load followed by a store keep it intact.
inline GcaLegacyEntry GcaLoadLegacyEntry(const uint8_t* p) {
  GcaLegacyEntry e;
  e.flags = KbnLoadU32(p);
  e.crc = KbnLoadU32(p + 4);
  e.unused = KbnLoadU32(p + 8);
  e.storedSize = KbnLoadU32(p + 12);
  e.size = KbnLoadU32(p + 16);
  e.attributes = KbnLoadU32(p + 20);
  e.time = KbnLoadU64(p + 24);
  return e;
}

inline void GcaStoreLegacyEntry(uint8_t* p, const GcaLegacyEntry& e) {
  KbnStoreU32(p, e.flags);
  KbnStoreU32(p + 4, e.crc);
  KbnStoreU32(p + 8, e.unused);
  KbnStoreU32(p + 12, e.storedSize);
  KbnStoreU32(p + 16, e.size);
  KbnStoreU32(p + 20, e.attributes);
  KbnStoreU64(p + 24, e.time);
}

// Flags and total can be used straight from the raw header, but check, crc and count are
// meaningful only after deciphering when GCA_DIR_ENCIPHERED is set.
inline GcaHeader GcaLoadHeader(const uint8_t* p) {
  GcaHeader h;
  for (int i = 0; i < 4; ++i) h.magic[i] = p[i];
  h.flags = KbnLoadU32(p + 4);
  h.total = KbnLoadU64(p + 8);
  h.check = KbnLoadU32(p + 16);
  h.crc = KbnLoadU32(p + 20);
  h.count = KbnLoadU64(p + 24);
  return h;
}

// Writes crc as given and computes nothing. The creator stores 0 here first, runs the checksum
// over the 32 bytes, then patches the result in at offset 20.
inline void GcaStoreHeader(uint8_t* p, const GcaHeader& h) {
  for (int i = 0; i < 4; ++i) p[i] = h.magic[i];
  KbnStoreU32(p + 4, h.flags);
  KbnStoreU64(p + 8, h.total);
  KbnStoreU32(p + 16, h.check);
  KbnStoreU32(p + 20, h.crc);
  KbnStoreU64(p + 24, h.count);
}

inline GcaEntry GcaLoadEntry(const uint8_t* p) {
  GcaEntry e;
  e.crc = KbnLoadU32(p);
  e.attributes = KbnLoadU32(p + 4);
  e.time = KbnLoadU64(p + 8);
  e.size = KbnLoadU64(p + 16);
  e.storedSize = KbnLoadU64(p + 24);
  return e;
}

// Fills exactly 32 bytes, which is why the creator sizes its directory buffer as 32 * n before
// calling this for each entry.
inline void GcaStoreEntry(uint8_t* p, const GcaEntry& e) {
  KbnStoreU32(p, e.crc);
  KbnStoreU32(p + 4, e.attributes);
  KbnStoreU64(p + 8, e.time);
  KbnStoreU64(p + 16, e.size);
  KbnStoreU64(p + 24, e.storedSize);
}

// Widens the 32-bit sizes to 64 bits without loss. The entry's flags are dropped, so a caller that
// needs them must read them from the legacy record.
inline GcaEntry GcaEntryFromLegacy(const GcaLegacyEntry& l) {
  GcaEntry e;
  e.crc = l.crc;
  e.attributes = l.attributes;
  e.time = l.time;
  e.size = l.size;
  e.storedSize = l.storedSize;
  return e;
}
