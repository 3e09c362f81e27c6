// GCA archives for the tests: one made by the library from a folder of files, and hand-built ones in
// the legacy layouts (which nothing in the library writes) and "GCA3" archives with arbitrary
// directory contents.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kbn/kbn_cipher.h"
#include "kbn/kbn_crc32.h"
#include "kbn/kbn_endian.h"
#include "kbn/kbn_gca_archive.h"
#include "kbn/kbn_gca_format.h"
#include "kbn/kbn_gcf.h"
#include "kbn/kbn_support.h"

namespace kbntest {

// An archive at the host path holding the tree below the source folder (its name leads every entry).
inline void MakeArchive(const std::string& archive, const std::string& source, bool compress = true) {
  KbnGCAArchive a;
  // A failed ASSERT returns from this helper only, so the calling test runs on unless it checks
  // for fatal failures itself.
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(archive);
  a.SetSources({source});
  a.SetCompressData(compress);
  ASSERT_TRUE(a.CreateArchive());
}

// The source must not lie inside out, since the insert may move its storage. A count of 0 adds
// nothing.
inline void Append(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  KbnStoreU32(b, v);
  Append(out, b, 4);
}

inline void AppendU64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  KbnStoreU64(b, v);
  Append(out, b, 8);
}

// The bytes coded in 1 MiB pieces, one GCF block each.
inline std::vector<uint8_t> CodePieces(KbnGcfCodec& codec, const std::vector<uint8_t>& plain) {
  // One scratch buffer serves each piece. The 8 spare bytes are for a block that does not shrink
  // and is stored behind its 8-byte header. Empty input yields no block at all.
  std::vector<uint8_t> out, block(kGcaPieceSize + 8);
  for (size_t at = 0; at < plain.size(); at += kGcaPieceSize) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kGcaPieceSize, plain.size() - at));
    const uint32_t m = codec.CompressBlock(block.data(), plain.data() + at, n);
    Append(out, block.data(), m);
  }
  return out;
}

inline std::string DefaultArchiveKey() { return KbnGetSettings().defaultKey; }
inline std::string DirectoryKey(const std::string& key) { return key + KbnGetSettings().directoryKeySuffix; }

// BuildLegacy ORs the flags of all files to decide how the data is coded, while each directory
// record keeps its own file's flags.
struct LegacyFile {
  std::string name;
  std::vector<uint8_t> data;
  uint32_t flags = 0;  // entry flags 0x1 compressed, 0x2 CRC, 0x4 enciphered (archive-wide)
  uint32_t attributes = 0x20;
  uint64_t time = 0;
  bool twoByteLength = false;
};

// A "GCA0" (per-entry) or "GCA1" (solid) archive, plain or wrapped.
inline std::vector<uint8_t> BuildLegacy(char version, const std::vector<LegacyFile>& files, uint32_t dirFlags,
                                        bool wrapped, KbnGcfCodec& codec, const std::string& key = std::string()) {
  const std::string archiveKey = key.empty() ? DefaultArchiveKey() : key;
  uint32_t any = 0;
  for (const auto& f : files) any |= f.flags;
  const bool compressed = any & 1, enciphered = any & 4;
  std::vector<uint8_t> data;
  std::vector<uint32_t> stored;
  if (version == '0') {
    for (const auto& f : files) {
      // Coding comes before enciphering, and the stored size is taken after both, so it counts the
      // bytes really in the data area.
      std::vector<uint8_t> s = compressed ? CodePieces(codec, f.data) : f.data;
      if (enciphered) {
        KbnGCACipher c;
        // The entry name is part of the key, so each file is enciphered on its own with a fresh
        // cipher.
        c.SetKeyText(archiveKey + f.name);
        c.Encrypt(s.data(), s.size());
      }
      stored.push_back(static_cast<uint32_t>(s.size()));
      Append(data, s.data(), s.size());
    }
  } else {
    // The solid form joins all files before cutting pieces, so one block can span several files.
    // It is coded whatever flag 0x1 says.
    std::vector<uint8_t> all;
    for (const auto& f : files) {
      Append(all, f.data.data(), f.data.size());
      // No file has a stored size of its own here; the 0 keeps this list in step with files for
      // the records below.
      stored.push_back(0);
    }
    data = CodePieces(codec, all);
    if (enciphered) {
      KbnGCACipher c;
      c.SetKeyText(archiveKey);
      c.Encrypt(data.data(), data.size());
    }
  }
  std::vector<uint8_t> dir;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    // CRC and length describe the plain data, even when the stored bytes are coded or enciphered.
    GcaLegacyEntry e{f.flags, KbnCrc32Compute(f.data.data(), f.data.size()), 0, stored[i],
                     static_cast<uint32_t>(f.data.size()), f.attributes, f.time};
    uint8_t rec[32];
    GcaStoreLegacyEntry(rec, e);
    Append(dir, rec, 32);
  }
  for (const auto& f : files) {
    // Names follow all the records, in the same order. One length byte reaches 255, so longer
    // names need two; twoByteLength forces two for a short name.
    if (f.twoByteLength || f.name.size() >= 256) {
      uint8_t len[2];
      KbnStoreU16(len, static_cast<uint16_t>(f.name.size()));
      Append(dir, len, 2);
    } else {
      dir.push_back(static_cast<uint8_t>(f.name.size()));
    }
    Append(dir, f.name.data(), f.name.size());
  }
  std::vector<uint8_t> block;
  if (dirFlags & GCA_LEGACY_DIR_COMPRESSED) {
    // The plain directory size goes ahead of the coded blocks. The two words added below stay
    // outside the compression.
    AppendU32(block, static_cast<uint32_t>(dir.size()));
    const auto coded = CodePieces(codec, dir);
    Append(block, coded.data(), coded.size());
  } else {
    block = dir;
  }
  AppendU32(block, 0);  // check word
  AppendU32(block, 0);  // CRC, filled below
  uint8_t header[16];
  // The last field counts header and finished block, so the block must be complete first. One
  // plain entry named "a.txt" gives 32 + 1 + 5 + 8 = 46 block bytes, and 62 here.
  GcaLegacyHeader h{{'G', 'C', 'A', static_cast<uint8_t>(version)}, dirFlags, static_cast<uint32_t>(files.size()),
                    static_cast<uint32_t>(16 + block.size())};
  GcaStoreLegacyHeader(header, h);
  // The CRC runs over the header, then carries on through the block up to its own last four bytes.
  // It is taken before enciphering, so it matches only the deciphered directory.
  const uint32_t crc = KbnCrc32Update(block.data(), block.size() - 4, KbnCrc32Compute(header, 16));
  KbnStoreU32(&block[block.size() - 4], crc);
  // The check word and CRC are enciphered too, but the 16-byte header stays readable.
  if (dirFlags & GCA_LEGACY_DIR_ENCIPHERED) {
    KbnGCACipher c;
    c.SetKeyText(DirectoryKey(archiveKey));
    c.Encrypt(block.data(), block.size());
  }
  std::vector<uint8_t> out;
  if (wrapped) {
    uint8_t w[16];
    // The last field is where the inner header starts: 100 data bytes put it at 116. Wrapped
    // archives hold data before the directory, plain ones after it.
    GcaStoreWrapper(w, GcaWrapperHeader{{'G', 'C', 'A', 'X'}, 0, 16 + data.size()});
    Append(out, w, 16);
    Append(out, data.data(), data.size());
    Append(out, header, 16);
    Append(out, block.data(), block.size());
  } else {
    Append(out, header, 16);
    Append(out, block.data(), block.size());
    Append(out, data.data(), data.size());
  }
  return out;
}

// Recomputes the CRC of a plain "GCA3" directory after the test changed it.
inline void FixGca3Crc(std::vector<uint8_t>& bytes, size_t headerAt) {
  const uint64_t total = KbnLoadU64(&bytes[headerAt + 8]);
  // A size field that a test has set out of range leaves the bytes as they are.
  if (headerAt + total > bytes.size() || total < 32) return;
  // The CRC covers its own field as zero, so the old value must be cleared first.
  KbnStoreU32(&bytes[headerAt + 20], 0);
  KbnStoreU32(&bytes[headerAt + 20], KbnCrc32Compute(&bytes[headerAt], static_cast<size_t>(total)));
}

// Nothing ties entry to stored: a test may give sizes or a CRC that disagree with the bytes.
struct RawEntry {
  std::string name;
  std::vector<uint8_t> stored;  // bytes in the data area
  GcaEntry entry;
};

// Offsets into bytes, for patching a field in place; call FixGca3Crc afterwards if the CRC should
// still match.
struct Gca3Layout {
  std::vector<uint8_t> bytes;
  size_t headerAt = 0;   // the inner header
  size_t entriesAt = 0;  // the first entry record
  size_t namesAt = 0;    // the first name record
};

// A wrapped "GCA3" archive with a plain directory, taken as given (no checks), CRC made to match.
inline Gca3Layout BuildGca3(const std::vector<RawEntry>& entries, uint32_t flags) {
  Gca3Layout l;
  std::vector<uint8_t> data;
  for (const auto& e : entries) Append(data, e.stored.data(), e.stored.size());
  uint8_t w[16];
  GcaStoreWrapper(w, GcaWrapperHeader{{'G', 'C', 'A', 'X'}, 0, 16 + data.size()});
  Append(l.bytes, w, 16);
  Append(l.bytes, data.data(), data.size());
  l.headerAt = l.bytes.size();
  std::vector<uint8_t> block;
  for (const auto& e : entries) {
    uint8_t rec[32];
    GcaStoreEntry(rec, e.entry);
    Append(block, rec, 32);
  }
  const size_t namesOffset = block.size();
  for (const auto& e : entries) {
    uint8_t len[2];
    KbnStoreU16(len, static_cast<uint16_t>(e.name.size()));
    Append(block, len, 2);
    Append(block, e.name.data(), e.name.size());
  }
  uint8_t header[32];
  // The CRC is left 0 here, as FixGca3Crc needs header and directory together in l.bytes.
  GcaStoreHeader(header, GcaHeader{{'G', 'C', 'A', '3'}, flags, 32 + block.size(), 0, 0, entries.size()});
  Append(l.bytes, header, 32);
  Append(l.bytes, block.data(), block.size());
  l.entriesAt = l.headerAt + 32;
  // With two entries and 10 data bytes, the header is at 26, the records at 58 and the names at 58
  // + 64 = 122.
  l.namesAt = l.entriesAt + namesOffset;
  FixGca3Crc(l.bytes, l.headerAt);
  return l;
}

// The data is stored as it is, so both sizes are equal and the CRC fits the stored bytes.
inline RawEntry RawFile(const std::string& name, const std::vector<uint8_t>& data) {
  return RawEntry{name, data, GcaEntry{KbnCrc32Compute(data.data(), data.size()), 0x80, 0, data.size(), data.size()}};
}

}  // namespace kbntest
