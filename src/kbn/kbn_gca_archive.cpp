/*
 * Reads GCA archives: finds the directory, turns it into names_ and entries_, and extracts entries
 * to memory or files. Open() accepts a plain or wrapped header, has OpenLegacy() or OpenGca3()
 * decipher, check and decode the directory, and checks the layout before setting opened_; the
 * accessors open on demand through EnsureOpen(). Entry data flow from ReadArchive(), which
 * enforces readLimit_ and deciphers, through a copy routine to WriteOutput(), which keeps the
 * running CRC. Non-solid entries stand alone, while solid ones share one run of blocks and one
 * keystream. The handle class at the end forwards callbacks.
 */
#include "kbn/kbn_gca_archive.h"

#include <algorithm>
#include <cstring>

#include "kbn/kbn_endian.h"
#include "kbn/kbn_path.h"

#include <sys/stat.h>

namespace {

constexpr uint32_t kWorkBufferSize = kGcaPieceSize + 32;

// a + b, or false when it passes 64 bits.
bool AddChecked(uint64_t a, uint64_t b, uint64_t* out) {
  // Compared before adding, since an unsigned sum would wrap round and look small.
  if (a > UINT64_MAX - b) return false;
  *out = a + b;
  return true;
}

}  // namespace

// The codec's view of the archive: the exact, deciphering, bounded read of the archive object.
class KbnGCAArchive::Source final : public KbnGcfSource {
 public:
  explicit Source(KbnGCAArchive* archive) : archive_(archive) {}
  // Every byte the codec asks for passes the archive's limit and cipher here, so a damaged block
  // cannot read on past readLimit_.
  void ReadExact(void* dst, uint32_t n) override { archive_->ReadArchive(dst, n); }
  void SkipExact(uint32_t n) override { archive_->SkipArchive(n); }

 private:
  KbnGCAArchive* archive_;
};

bool KbnIsSafeEntryName(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/') return false;
  // A NUL would cut the name short once it is passed to the system as a C string, so the name
  // opened would not be the name checked.
  if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return false;
  // Every 0x5C byte counts as a separator here, also a Shift-JIS trail byte: the stricter reading.
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("\\/", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only a whole part counts: a\..\b is refused, a..b is accepted.
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

KbnGCAArchive::KbnGCAArchive() = default;

KbnGCAArchive::~KbnGCAArchive() {
  FreeCodec();
}

// Must succeed before entries with content can be extracted; listing works without it, because
// DecodeDirectory() sets up a codec for itself when needed.
int KbnGCAArchive::InitCodec() {
  codecReady_ = false;
  if (!codec_.InitCodec()) return 0;
  if (!work1_.Allocate(kWorkBufferSize) || !work2_.Allocate(kWorkBufferSize)) return 0;
  codecReady_ = true;
  return 1;
}

// Closes the archive as well, so the tables are gone afterwards; the next accessor reads the
// directory again.
void KbnGCAArchive::FreeCodec() {
  Close();
  codec_.FreeCodec();
  work1_.Free();
  work2_.Free();
  codecReady_ = false;
}

uint32_t KbnGCAArchive::CompressBlock(uint8_t* out, const uint8_t* src, uint32_t len) {
  return codec_.CompressBlock(out, src, len);
}

void KbnGCAArchive::SetArchivePath(const std::string& path) {
  archivePath_ = path;
  // The tables of the former archive stay until the next accessor, which sees opened_ false and
  // runs Open() again.
  opened_ = false;
}

void KbnGCAArchive::SetBaseOffset(uint32_t offset) {
  baseOffset_ = offset;
  opened_ = false;
}

// Without a callback the answer is -1. Callers that go on only at 0 then refuse, so a wrong key or
// a bad directory CRC stops Open() unless a callback decides otherwise.
int KbnGCAArchive::Report(uint32_t code, const std::string& text) {
  return report_ != nullptr ? report_(code, text, this) : -1;
}

void KbnGCAArchive::Progress(uint64_t add) {
  // The callback takes the 64-bit counts as low and high halves; its return value is not used.
  progressDone_ += add;
  if (progress_ != nullptr) {
    progress_(static_cast<uint32_t>(progressDone_), static_cast<uint32_t>(progressDone_ >> 32),
              static_cast<uint32_t>(progressTotal_), static_cast<uint32_t>(progressTotal_ >> 32), this);
  }
}

std::string KbnGCAArchive::ArchiveKey() const { return key_.empty() ? KbnGetSettings().defaultKey : key_; }

std::string KbnGCAArchive::DirectoryKey() const { return ArchiveKey() + KbnGetSettings().directoryKeySuffix; }

// Records the reason and returns false, which becomes 0 in the functions that return int, so both
// kinds can end with return Fail(...).
bool KbnGCAArchive::Fail(const std::string& why) {
  lastError_ = archivePath_ + ": " + why;
  return false;
}

void KbnGCAArchive::ResetState() {
  opened_ = false;
  keyError_ = false;
  crcError_ = false;
  entryCount_ = 0;
  cipherActive_ = false;
  solidIndex_ = SolidIndex();
  names_.clear();
  entries_.clear();
  entryOffsets_.clear();
  totalSize_ = 0;
  cursorPosition_ = cursorLeft_ = 0;
}

// A failed Open() leaves opened_ false, so each later accessor call tries again.
bool KbnGCAArchive::EnsureOpen() { return opened_ || Open() != 0; }

// Leaves lastError_ alone, so the message of a failed extraction can still be read after closing.
int KbnGCAArchive::Close() {
  if (stream_) stream_->Close();
  stream_.reset();
  opened_ = false;
  solidIndex_ = SolidIndex();
  names_.clear();
  entries_.clear();
  entryOffsets_.clear();
  entryCount_ = 0;
  return 1;
}

// Works from the outside in: outer header, optional wrapper, inner header, directory, then the
// layout of the data. opened_ is set last, so a failure at any step leaves the archive closed to
// the accessors.
int KbnGCAArchive::Open() {
  ResetState();
  lastError_.clear();
  stream_.reset(new KbnFileStream);
  if (!stream_->OpenRead(archivePath_)) {
    Fail("cannot open the file");
    stream_.reset();
    return 0;
  }
  const uint64_t fileSize = stream_->GetSize();
  const uint64_t base = baseOffset_;
  uint8_t head[16];
  if (base + 16 > fileSize || !stream_->Seek(base) || stream_->Read(head, 16) != 16) {
    Fail("not an archive (too short)");
    return 0;
  }
  if (head[0] != 'G' || head[1] != 'C' || head[2] != 'A') {
    Fail("not an archive");
    return 0;
  }
  bool wrapped = false;
  uint64_t innerPos = base;
  if (head[3] == 'X') {
    const GcaWrapperHeader wrapper = GcaLoadWrapper(head);
    if (wrapper.reserved != 0) {
      Report(KBN_REPORT_VERSION, std::string());
      Fail("the wrapper's reserved word is not 0");
      return 0;
    }
    // The data area lies between the wrapper and the inner header.
    if (wrapper.innerOffset < 16) {
      Fail("the inner header lies inside the wrapper");
      return 0;
    }
    // innerPos is compared with fileSize before the subtraction, which could otherwise wrap. The
    // last test leaves room for the 16 header bytes read next.
    if (!AddChecked(base, wrapper.innerOffset, &innerPos) || innerPos > fileSize || fileSize - innerPos < 16) {
      Fail("the inner header lies outside the file");
      return 0;
    }
    wrapped = true;
  }
  uint8_t inner[16];
  // Without a wrapper these are the same 16 bytes again. The read also leaves the stream just
  // behind the inner header, where OpenLegacy() goes on reading without a seek.
  if (!stream_->Seek(innerPos) || stream_->Read(inner, 16) != 16) {
    Fail("the inner header cannot be read");
    return 0;
  }
  if (inner[0] != 'G' || inner[1] != 'C' || inner[2] != 'A') {
    Fail("the inner header is not an archive header");
    return 0;
  }
  int result = 0;
  switch (inner[3]) {
    case '0':
      solid_ = false;
      result = OpenLegacy(innerPos, inner, wrapped, fileSize);
      break;
    case '1':
      solid_ = true;
      result = OpenLegacy(innerPos, inner, wrapped, fileSize);
      break;
    case '3':
      if (!wrapped) {
        Fail("a GCA3 header outside a wrapper");
        return 0;
      }
      result = OpenGca3(innerPos, fileSize);
      break;
    default:
      // An unknown version digit is read with the legacy layout only when the callback answers 0.
      if (Report(KBN_REPORT_VERSION, std::string()) != 0) {
        Fail("unsupported version");
        return 0;
      }
      result = OpenLegacy(innerPos, inner, wrapped, fileSize);
      break;
  }
  if (!result) {
    names_.clear();
    entries_.clear();
    entryCount_ = 0;
    return 0;
  }
  // The data area: behind the wrapper up to the inner header, or behind a plain legacy directory up
  // to the end of the file.
  dataEnd_ = wrapped ? innerPos - base : fileSize - base;
  // Both bounds count from the base offset. With base 100 and a wrapped inner header at 1100,
  // dataEnd_ is 1000 and dataStart_ 16, so the data fill file positions 116 to 1099. CheckRanges()
  // subtracts the two, so this test has to come first.
  if (dataStart_ > dataEnd_) {
    Fail("the data area starts past its end");
    return 0;
  }
  if (!CheckRanges()) {
    names_.clear();
    entries_.clear();
    entryCount_ = 0;
    return 0;
  }
  opened_ = true;
  return 1;
}

// Undoes the layers of the directory from the outside: decipher, verify the CRC, decompress, then
// split into tables. The CRC covers the deciphered but still compressed bytes, so the order cannot
// change.
int KbnGCAArchive::OpenLegacy(uint64_t innerPos, const uint8_t* header16, bool wrapped, uint64_t fileSize) {
  const GcaLegacyHeader header = GcaLoadLegacyHeader(header16);
  const uint32_t count = header.count;
  const uint32_t s = header.headerSize;
  // Wrapped data follow the 16-byte wrapper; in a plain archive they follow the directory, whose
  // size s includes the 16 header bytes.
  dataStart_ = wrapped ? 16 : s;
  if (s < 16 || s > fileSize || innerPos + s > fileSize) return Fail("the directory size is out of range");
  const size_t blockLength = s - 16;
  std::vector<uint8_t> block(blockLength);
  if (blockLength > 0 && stream_->Read(block.data(), static_cast<uint32_t>(blockLength)) != blockLength)
    return Fail("the directory is shorter than its header claims");

  if (header.flags & GCA_LEGACY_DIR_ENCIPHERED) {
    if (!encipherDirectory_) {
      // Deciphering was not asked for: only an answer of 0 lets it go on, and the directory is
      // then deciphered all the same.
      keyError_ = true;
      if (Report(KBN_REPORT_DIR_ENCIPHERED, std::string()) != 0) return Fail("the directory is enciphered");
    }
    if (blockLength < 8) return Fail("the enciphered directory has no trailer");
    cipher_.SetKeyText(DirectoryKey());
    cipher_.Decrypt(block.data(), blockLength);
    // The trailer is a word that deciphers to 0 under the right key, then the CRC. With s = 116
    // the block has 100 bytes: the check word lies at 92, the CRC at 96.
    if (KbnLoadU32(&block[blockLength - 8]) != 0) {
      keyError_ = true;
      if (Report(KBN_REPORT_WRONG_KEY, std::string()) != 0) return Fail("the directory key is wrong");
    }
  }
  if (verifyDirectoryCrc_ && (header.flags & GCA_LEGACY_DIR_CRC)) {
    if (blockLength < 4) return Fail("the directory has no CRC");
    // One CRC over two pieces: that of the 16 header bytes is carried on over the block without
    // its last four bytes.
    const uint32_t crc = KbnCrc32Update(block.data(), blockLength - 4, KbnCrc32Compute(header16, 16));
    if (crc != KbnLoadU32(&block[blockLength - 4])) {
      crcError_ = true;
      if (Report(KBN_REPORT_DIR_CRC, std::string()) != 0) return Fail("the directory CRC does not match");
    }
  }
  // Widened before multiplying, since a 32-bit count times 32 can need 37 bits.
  const uint64_t entryBytes = static_cast<uint64_t>(count) * 32;
  if (header.flags & GCA_LEGACY_DIR_COMPRESSED) {
    if (blockLength < 4) return Fail("the compressed directory has no length");
    const uint32_t decoded = KbnLoadU32(block.data());
    // Checked before the tables are sized, so that a false count does not allocate room for
    // entries the directory cannot hold.
    if (entryBytes > decoded) return Fail("the entry count does not fit the directory");
    std::vector<uint8_t> plain;
    // The length passed may include the trailer; decoding stops as soon as the stated number of
    // bytes is out, so the trailer is not taken for a block.
    if (!DecodeDirectory(block.data() + 4, blockLength - 4, decoded, &plain)) return 0;
    entryCount_ = count;
    return BuildLegacyTables(plain.data(), plain.data() + entryBytes, decoded - entryBytes) ? 1 : 0;
  }
  if (entryBytes > blockLength) return Fail("the entry count does not fit the directory");
  entryCount_ = count;
  return BuildLegacyTables(block.data(), block.data() + entryBytes, blockLength - entryBytes) ? 1 : 0;
}

// Here the first 16 bytes are always plain, while the rest of the 32-byte header is enciphered
// together with the directory: check word at 16, CRC at 20, entry count at 24. The last two are
// therefore taken from dir after deciphering, not from plainHeader.
int KbnGCAArchive::OpenGca3(uint64_t innerPos, uint64_t fileSize) {
  uint8_t h[32];
  if (!stream_->Seek(innerPos) || stream_->Read(h, 32) != 32) return Fail("the header cannot be read");
  const GcaHeader plainHeader = GcaLoadHeader(h);
  compressData_ = (plainHeader.flags & GCA_DATA_COMPRESSED) != 0;
  encipherData_ = (plainHeader.flags & GCA_DATA_ENCIPHERED) != 0;
  solid_ = (plainHeader.flags & GCA_SOLID) != 0;
  crc_ = true;
  dataStart_ = 16;
  const uint64_t total = plainHeader.total;
  // From here on the total fits 32 bits, so the casts below lose nothing and innerPos + total
  // cannot wrap.
  if ((total >> 32) != 0) return Fail("the directory size passes 32 bits");
  if (total < 32 || total > fileSize || innerPos + total > fileSize) return Fail("the directory size is out of range");
  std::vector<uint8_t> dir(static_cast<size_t>(total));
  std::memcpy(dir.data(), h, 32);
  if (total > 32 && stream_->Read(dir.data() + 32, static_cast<uint32_t>(total - 32)) != total - 32)
    return Fail("the directory is shorter than its header claims");

  if (plainHeader.flags & GCA_DIR_ENCIPHERED) {
    if (!encipherDirectory_) {
      keyError_ = true;
      if (Report(KBN_REPORT_DIR_ENCIPHERED, std::string()) != 0) return Fail("the directory is enciphered");
    }
    cipher_.SetKeyText(DirectoryKey());
    cipher_.Decrypt(dir.data() + 16, dir.size() - 16);
    if (KbnLoadU32(&dir[16]) != 0) {
      keyError_ = true;
      if (Report(KBN_REPORT_WRONG_KEY, std::string()) != 0) return Fail("the directory key is wrong");
    }
  }
  const uint32_t storedCrc = KbnLoadU32(&dir[20]);
  // The CRC was taken with its own field as 0, so the field is saved and then cleared before the
  // sum is formed.
  KbnStoreU32(&dir[20], 0);
  if (KbnCrc32Compute(dir.data(), dir.size()) != storedCrc) {
    crcError_ = true;
    if (Report(KBN_REPORT_DIR_CRC, std::string()) != 0) return Fail("the directory CRC does not match");
  }
  const uint64_t count = KbnLoadU64(&dir[24]);
  if ((count >> 32) != 0) return Fail("the entry count passes 32 bits");
  const uint64_t entryBytes = count * 32;
  const uint8_t* block = dir.data() + 32;
  const size_t blockLength = dir.size() - 32;
  if (plainHeader.flags & GCA_DIR_COMPRESSED) {
    if (blockLength < 8) return Fail("the compressed directory has no length");
    const uint64_t decoded = KbnLoadU64(block);
    if ((decoded >> 32) != 0) return Fail("the decoded directory length passes 32 bits");
    if (entryBytes > decoded) return Fail("the entry count does not fit the directory");
    std::vector<uint8_t> plain;
    if (!DecodeDirectory(block + 8, blockLength - 8, decoded, &plain)) return 0;
    entryCount_ = static_cast<uint32_t>(count);
    return BuildGca3Tables(plain.data(), plain.data() + entryBytes, static_cast<size_t>(decoded - entryBytes)) ? 1 : 0;
  }
  if (entryBytes > blockLength) return Fail("the entry count does not fit the directory");
  entryCount_ = static_cast<uint32_t>(count);
  return BuildGca3Tables(block, block + entryBytes, static_cast<size_t>(blockLength - entryBytes)) ? 1 : 0;
}

// Decodes blocks one after another until decodedLength bytes are out. The output grows with what the
// blocks really yield, so a length field that claims more than the blocks hold allocates nothing
// beyond them.
bool KbnGCAArchive::DecodeDirectory(const uint8_t* blocks, size_t blocksSize, uint64_t decodedLength,
                                    std::vector<uint8_t>* out) {
  const bool wasReady = codecReady_;
  if (!wasReady && !InitCodec()) return Fail("no memory for the codec");
  bool ok = true;
  try {
    KbnGcfMemorySource source(blocks, blocksSize);
    out->clear();
    out->reserve(static_cast<size_t>(std::min<uint64_t>(decodedLength, blocksSize)));
    while (out->size() < decodedLength) {
      const uint32_t n = codec_.DecodeBlockInto(work1_.Get(), kWorkBufferSize, source);
      // A block without output would keep the loop running for ever; one with more than the
      // remaining bytes contradicts the stated length.
      if (n == 0 || n > decodedLength - out->size()) {
        ok = Fail("the compressed directory is damaged");
        break;
      }
      out->insert(out->end(), work1_.Get(), work1_.Get() + n);
    }
  } catch (const KbnException&) {
    ok = Fail("the compressed directory is damaged");
  }
  if (!wasReady) {
    // Taken down piece by piece because FreeCodec() calls Close(), which would drop stream_ in the
    // middle of Open().
    codec_.FreeCodec();
    work1_.Free();
    work2_.Free();
    codecReady_ = false;
  }
  return ok;
}

bool KbnGCAArchive::BuildLegacyTables(const uint8_t* entries, const uint8_t* names, size_t namesLength) {
  names_.assign(entryCount_, std::string());
  entries_.assign(entryCount_, GcaEntry{});
  totalSize_ = 0;
  // The legacy format has these flags in each entry, but extraction knows one setting for the
  // whole archive: a single flagged entry turns it on for all.
  compressData_ = crc_ = encipherData_ = false;
  size_t p = 0;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    if (p >= namesLength) return Fail("the names run past the directory");
    size_t length, start;
    // A second byte below 0x20 is the high byte of a two-byte length: 2C 01 means 300 bytes
    // starting at p + 2. Otherwise the length is one byte: 05 61 means five bytes starting at p +
    // 1, the first of them 'a'. The two-byte form reaches 0x1FFF, which is 8191.
    if (p + 1 < namesLength && names[p + 1] < 0x20) {
      length = KbnLoadU16(names + p);
      start = p + 2;
      if (length > kGcaLegacyNameMax) return Fail("a name is longer than 8191 bytes");
    } else {
      length = names[p];
      start = p + 1;
    }
    // start is compared first, so that the subtraction cannot wrap; it may lie past the end when a
    // length was the last thing in the block.
    if (start > namesLength || length > namesLength - start) return Fail("the names run past the directory");
    names_[i].assign(reinterpret_cast<const char*>(names + start), length);
    p = start + length;
    const GcaLegacyEntry legacy = GcaLoadLegacyEntry(entries + 32 * static_cast<size_t>(i));
    entries_[i] = GcaEntryFromLegacy(legacy);
    if (legacy.flags & GCA_LEGACY_ENTRY_COMPRESSED) compressData_ = true;
    if (legacy.flags & GCA_LEGACY_ENTRY_CRC) crc_ = true;
    if (legacy.flags & GCA_LEGACY_ENTRY_ENCIPHERED) encipherData_ = true;
    totalSize_ += entries_[i].size;
  }
  return true;
}

bool KbnGCAArchive::BuildGca3Tables(const uint8_t* entries, const uint8_t* names, size_t namesLength) {
  names_.assign(entryCount_, std::string());
  entries_.assign(entryCount_, GcaEntry{});
  totalSize_ = 0;
  size_t p = 0;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    // p never passes namesLength, because both steps below are checked first, so the differences
    // here stay in range.
    if (namesLength - p < 2) return Fail("the names run past the directory");
    const size_t length = KbnLoadU16(names + p);
    p += 2;
    if (length > namesLength - p) return Fail("the names run past the directory");
    names_[i].assign(reinterpret_cast<const char*>(names + p), length);
    p += length;
    entries_[i] = GcaLoadEntry(entries + 32 * static_cast<size_t>(i));
    // Held at the largest value instead of wrapping, as sizes from the file may add up to more
    // than 64 bits; the total only feeds the progress display.
    totalSize_ = entries_[i].size > UINT64_MAX - totalSize_ ? UINT64_MAX : totalSize_ + entries_[i].size;
  }
  return true;
}

// Per-entry layout: the stored bytes of all entries must lie inside the data area, and a raw entry
// must not read past its own stored bytes.
bool KbnGCAArchive::CheckRanges() {
  entryOffsets_.assign(entryCount_, 0);
  // Solid entries share blocks, so they have no place of their own to check. Their offsets stay 0,
  // and BuildSolidIndex() finds the real positions when they are needed.
  if (solid_) return true;
  const uint64_t area = dataEnd_ - dataStart_;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    const GcaEntry& e = entries_[i];
    // Entries lie one behind the other in directory order: stored sizes of 100, 50 and 200 give
    // the offsets 0, 100 and 150.
    entryOffsets_[i] = sum;
    if (!AddChecked(sum, e.storedSize, &sum) || sum > area)
      return Fail("entry " + names_[i] + " lies outside the data area");
    if (!compressData_ && !(e.attributes & kGcaAttributeFolder) && e.size > e.storedSize)
      return Fail("entry " + names_[i] + " is larger than its stored bytes");
  }
  return true;
}

int KbnGCAArchive::IsSolid() { return EnsureOpen() ? (solid_ ? 1 : 0) : 0; }

// Indices are int in this interface, so a larger count is capped; an archive that cannot be opened
// counts as empty.
int KbnGCAArchive::GetEntryCount() { return EnsureOpen() ? static_cast<int>(std::min<uint32_t>(entryCount_, INT32_MAX)) : 0; }

std::string KbnGCAArchive::GetEntryName(int index) {
  // The sign is tested before the cast, which would turn -1 into a huge index. A bad index and an
  // archive that fails to open look the same to the caller, here and in the accessors below.
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return std::string();
  return names_[static_cast<size_t>(index)];
}

uint32_t KbnGCAArchive::GetEntryCrc(int index) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  return entries_[static_cast<size_t>(index)].crc;
}

uint32_t KbnGCAArchive::GetEntryAttributes(int index) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  return entries_[static_cast<size_t>(index)].attributes;
}

uint64_t KbnGCAArchive::GetEntrySize(int index) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  return entries_[static_cast<size_t>(index)].size;
}

uint64_t KbnGCAArchive::GetEntryStoredSize(int index) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  return entries_[static_cast<size_t>(index)].storedSize;
}

uint64_t KbnGCAArchive::GetEntryTime(int index) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  return entries_[static_cast<size_t>(index)].time;
}

// Hands out copies, which stay valid after Close(). When the archive cannot be opened, 0 comes
// back and both outputs are left as they were.
int KbnGCAArchive::GetDirectory(std::vector<std::string>* names, std::vector<GcaEntry>* entries) {
  if (!EnsureOpen()) return 0;
  *names = names_;
  *entries = entries_;
  return static_cast<int>(entryCount_);
}

bool KbnGCAArchive::AnyOutputExists() {
  if (!EnsureOpen()) return false;
  for (const std::string& name : names_) {
    if (KbnFileExists(KbnPathJoin(outputFolder_, name))) return true;
  }
  return false;
}

// ---- moving bytes ----

void KbnGCAArchive::SeekArchive(uint64_t position) {
  if (!stream_ || !stream_->Seek(position)) throw KbnException(KbnException::kReadShort);
  // position_ mirrors the stream's place in the file, which lets the reads below test readLimit_
  // without asking the system. Whatever moves the stream during extraction must go through these
  // methods.
  position_ = position;
}

void KbnGCAArchive::ReadArchive(void* dst, uint32_t n) {
  if (n == 0) return;
  // The first comparison keeps the subtraction from wrapping. Callers set readLimit_ before they
  // read: the end of one entry, or of the whole data area for solid archives.
  if (position_ > readLimit_ || n > readLimit_ - position_) throw KbnException(KbnException::kReadShort);
  if (stream_->Read(dst, n) != n) throw KbnException(KbnException::kReadShort);
  position_ += n;
  if (cipherActive_) cipher_.Decrypt(dst, n);
}

void KbnGCAArchive::SkipArchive(uint32_t n) {
  if (position_ > readLimit_ || n > readLimit_ - position_) throw KbnException(KbnException::kReadShort);
  SeekArchive(position_ + n);
  if (cipherActive_) {
    // Keep the keystream in step with the bytes passed over.
    uint8_t scratch[4096];
    while (n > 0) {
      const uint32_t k = std::min<uint32_t>(n, sizeof(scratch));
      cipher_.Decrypt(scratch, k);
      n -= k;
    }
  }
}

void KbnGCAArchive::WriteOutput(KbnStream* out, const void* data, uint32_t n) {
  // The CRC is of the plain output, after deciphering and decoding. Each extraction sets
  // runningCrc_ to 0 before its first write.
  if (crc_) runningCrc_ = crc32_.Update(data, n, runningCrc_);
  if (out->Write(data, n) != n) throw KbnException(KbnException::kWriteShort);
}

// The size comes from the entry, not from its stored size; CheckRanges() has made sure that a raw
// entry's size does not exceed its stored bytes.
void KbnGCAArchive::RawCopy(uint64_t n, KbnStream* out) {
  while (n > 0) {
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, kGcaPieceSize));
    ReadArchive(work1_.Get(), k);
    WriteOutput(out, work1_.Get(), k);
    n -= k;
    Progress(k);
  }
}

void KbnGCAArchive::DecodedCopy(uint64_t n, KbnStream* out) {
  Source source(this);
  while (n > 0) {
    const uint32_t k = codec_.DecodeBlockInto(work1_.Get(), kWorkBufferSize, source);
    // A block that yields nothing or passes the entry's end is damaged data.
    if (k == 0 || k > n) throw KbnException(KbnException::kReadShort);
    WriteOutput(out, work1_.Get(), k);
    n -= k;
    Progress(k);
  }
}

// Copies n bytes of the solid run, keeping the rest of the current block in work1_ for the next
// call. With blocks of 1000 bytes and entries of 300 and 900, the first call leaves 700; the
// second takes these, decodes the next block and takes 200 of it. A null out skips bytes without
// touching the CRC. Progress counts decoded blocks, not copied bytes.
void KbnGCAArchive::CursorCopy(uint64_t n, KbnStream* out) {
  Source source(this);
  while (n > 0) {
    if (cursorLeft_ == 0) {
      const uint32_t k = codec_.DecodeBlockInto(work1_.Get(), kWorkBufferSize, source);
      if (k == 0) throw KbnException(KbnException::kReadShort);
      cursorPosition_ = 0;
      cursorLeft_ = k;
      Progress(k);
    }
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, cursorLeft_));
    if (out != nullptr) WriteOutput(out, work1_.Get() + cursorPosition_, take);
    cursorPosition_ += take;
    cursorLeft_ -= take;
    n -= take;
  }
}

uint64_t KbnGCAArchive::EntryOffset(int index) const { return entryOffsets_[static_cast<size_t>(index)]; }

// Walks the solid run once without writing output and notes for each entry the file position of
// the block it starts in, the offset within that block's output and, when enciphered, the cipher
// state at the block's start. ExtractEntry() can then begin at that block instead of at the first.
bool KbnGCAArchive::BuildSolidIndex() {
  // Only an answer of 0 allows the walk, which passes over the data area as far as the entries
  // reach; the -1 of a missing callback declines it.
  if (Report(KBN_REPORT_BUILD_INDEX, std::string()) != 0) return Fail("the solid index was declined");
  SolidIndex index;
  const uint64_t base = baseOffset_;
  try {
    readLimit_ = base + dataEnd_;
    SeekArchive(base + dataStart_);
    cursorPosition_ = cursorLeft_ = 0;
    if (encipherData_) cipher_.SetKeyText(ArchiveKey());
    index.blockPosition.assign(entryCount_, 0);
    index.snapshot.assign(entryCount_, 0);
    index.offset.assign(entryCount_, 0);
    Source source(this);
    KbnGCACipherSnapshot blockStart{};
    bool blockSaved = false;  // blockStart already stored in index.snapshots
    uint64_t blockPosition = position_;
    uint32_t blockLength = 0;
    auto startBlock = [&]() {
      // Saved before SkipBlock(), which moves both the file position and the keystream past the
      // block.
      if (encipherData_) cipher_.Save(&blockStart);
      blockSaved = false;
      blockPosition = position_;
      blockLength = codec_.SkipBlock(source);
      if (blockLength == 0 || blockLength > kGcaPieceSize) throw KbnException(KbnException::kReadShort);
      cursorPosition_ = 0;
      cursorLeft_ = blockLength;
    };
    for (uint32_t i = 0; i < entryCount_; ++i) {
      cipherActive_ = encipherData_;
      uint64_t size = entries_[i].size;
      // An entry that begins exactly where a block ends belongs to the next block. Empty entries
      // start none, since at the end of the data there may be no further block; the place they are
      // given is not used, as ExtractEntry() returns early for them.
      if (size != 0 && cursorLeft_ == 0) startBlock();
      index.blockPosition[i] = blockPosition;
      index.offset[i] = cursorPosition_;
      if (encipherData_) {
        // A snapshot holds the generator's whole state, so entries that start in the same block
        // share one: three such entries add one snapshot and three equal indices.
        if (!blockSaved) {
          index.snapshots.push_back(blockStart);
          blockSaved = true;
        }
        index.snapshot[i] = static_cast<uint32_t>(index.snapshots.size() - 1);
      }
      while (size > 0) {
        if (cursorLeft_ == 0) startBlock();
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(size, cursorLeft_));
        cursorPosition_ += take;
        cursorLeft_ -= take;
        size -= take;
      }
    }
  } catch (const KbnException&) {
    cipherActive_ = false;
    return Fail("the solid data area is damaged or short");
  }
  cipherActive_ = false;
  index.built = true;
  // Installed only when complete. After a failure solidIndex_ stays unbuilt, and the next
  // extraction walks the data again.
  solidIndex_ = std::move(index);
  return true;
}

bool KbnGCAArchive::ExtractEntry(int index, KbnStream* out, const std::string& text) {
  const GcaEntry& entry = entries_[static_cast<size_t>(index)];
  progressTotal_ = entry.size;
  progressDone_ = 0;
  runningCrc_ = 0;
  // Nothing is read for an empty entry, so it succeeds even without a codec, and its CRC is not
  // compared.
  if (entry.size == 0) return true;
  if (!codecReady_) return Fail("the codec is not set up");
  const uint64_t base = baseOffset_;
  if (!solid_) {
    const uint64_t start = base + dataStart_ + EntryOffset(index);
    // Bounds the reads to this entry's own stored bytes, so damaged data cannot run on into the
    // next entry.
    readLimit_ = start + entry.storedSize;
    SeekArchive(start);
    cipherActive_ = encipherData_;
    // Each entry of a non-solid archive has a keystream of its own, keyed by the archive key with
    // the entry's name behind it. That is why entries can be extracted in any order.
    if (cipherActive_) cipher_.SetKeyText(ArchiveKey() + names_[static_cast<size_t>(index)]);
    if (compressData_) {
      DecodedCopy(entry.size, out);
    } else {
      RawCopy(entry.size, out);
    }
  } else {
    if (!solidIndex_.built && !BuildSolidIndex()) return false;
    // BuildSolidIndex() moves the cursor, the file position and the keystream, so all three are
    // set afresh after it. An emptied cursor also makes CursorCopy() decode the block again rather
    // than use what is left in work1_.
    cursorPosition_ = cursorLeft_ = 0;
    readLimit_ = base + dataEnd_;
    SeekArchive(solidIndex_.blockPosition[static_cast<size_t>(index)]);
    // The snapshot contains the complete generator state, so no key has to be set first.
    if (encipherData_) cipher_.Restore(solidIndex_.snapshots[solidIndex_.snapshot[static_cast<size_t>(index)]]);
    cipherActive_ = encipherData_;
    const uint32_t skip = solidIndex_.offset[static_cast<size_t>(index)];
    progressTotal_ += skip;
    // Decodes and drops the output in front of the entry, as a block can only be decoded from its
    // start. With offset 300, 300 bytes go nowhere and the entry begins at the 301st.
    CursorCopy(skip, nullptr);
    CursorCopy(entry.size, out);
  }
  cipherActive_ = false;
  // A mismatch is reported in every case but fails the entry only under strictCrc_, and then only
  // when the stored CRC is not 0, which counts as no CRC.
  if (crc_ && runningCrc_ != entry.crc) {
    Report(KBN_REPORT_ENTRY_CRC, text);
    if (strictCrc_ && entry.crc != 0) return Fail("entry " + names_[static_cast<size_t>(index)] + ": CRC mismatch");
  }
  return true;
}

// The buffer must hold GetEntrySize() bytes. Refusals and a strict CRC mismatch return 0; short or
// damaged data throw a KbnException, after the reason has been recorded.
int KbnGCAArchive::ExtractToMemory(int index, void* buffer) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  const std::string& name = names_[static_cast<size_t>(index)];
  Report(KBN_REPORT_ENTRY_BEGIN, name);
  const uint64_t size = entries_[static_cast<size_t>(index)].size;
  if ((size >> 32) != 0) {
    Report(KBN_REPORT_ENTRY_TOO_LARGE, name);
    Fail("entry " + name + " is 4 GiB or more");
    return 0;
  }
  KbnMemoryStream view;
  view.Attach(buffer, static_cast<size_t>(size));
  try {
    if (!ExtractEntry(index, &view, name)) return 0;
  } catch (const KbnException&) {
    // The exception skipped the line that switches deciphering off, so it is done here before
    // passing it on.
    cipherActive_ = false;
    Fail("entry " + name + ": the stored data are short or damaged");
    throw;
  }
  Report(KBN_REPORT_ENTRY_DONE, name);
  return 1;
}

// Without keepFolders_ only the last part of the name is used, so x\a.bin and y\a.bin get the same
// destination.
std::string KbnGCAArchive::Destination(int index) const {
  const std::string& name = names_[static_cast<size_t>(index)];
  if (keepFolders_) return KbnPathJoin(outputFolder_, name);
  return KbnPathJoin(outputFolder_, KbnPathFileName(name));
}

static bool SetFileTime(KbnFileStream& file, uint64_t fileTime) {
  int64_t seconds, nanoseconds;
  KbnFileTimeToUnix(fileTime, &seconds, &nanoseconds);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; only the modification time comes from the entry.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(nanoseconds);
  return futimens(file.GetHandle(), times) == 0;
}

int KbnGCAArchive::ExtractToFile(int index) {
  if (!EnsureOpen() || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  const std::string& name = names_[static_cast<size_t>(index)];
  const GcaEntry& entry = entries_[static_cast<size_t>(index)];
  // Tested before anything is created, since the parent folders are made from this same name.
  if (!KbnIsSafeEntryName(name)) {
    Report(KBN_REPORT_UNSAFE_NAME, name);
    Fail("entry " + name + " would leave the output folder");
    return 0;
  }
  const std::string dest = Destination(index);
  if (keepFolders_ && KbnStrFindLast(dest, '\\') >= 0) KbnMakeFolders(KbnPathParent(dest));
  if (entry.attributes & kGcaAttributeFolder) {
    Report(KBN_REPORT_ENTRY_BEGIN, dest);
    if (!KbnMakeFolders(dest)) {
      Report(KBN_REPORT_FOLDER_FAILED, dest);
      return 0;
    }
    KbnSetFileAttributes(KbnPathMakeAbsolute(dest), entry.attributes);
    Report(KBN_REPORT_ENTRY_DONE, dest);
    return 1;
  }
  if (KbnFileExists(dest)) {
    const int answer = Report(KBN_REPORT_FILE_EXISTS, dest);
    // Answers 1 and 3 both keep the existing file here. At 0 its attributes are reset first, and
    // any other answer, such as the -1 of a missing callback, overwrites it without that.
    if (answer == 1 || answer == 3) return 0;
    if (answer == 0) KbnSetFileAttributes(dest, KBN_ATTR_NORMAL);
  }
  Report(KBN_REPORT_ENTRY_BEGIN, dest);
  KbnFileStream file;
  if (!file.Open(dest, KbnFileStream::kCreate)) {
    Fail("cannot create " + dest);
    return 0;
  }
  try {
    if (!ExtractEntry(index, &file, dest)) return 0;
  } catch (const KbnException&) {
    cipherActive_ = false;
    throw;
  }
  // Set through the open handle after the last write, because a later write would put the current
  // time back.
  SetFileTime(file, entry.time);
  file.Close();
  KbnSetFileAttributes(KbnPathMakeAbsolute(dest), entry.attributes);
  Report(KBN_REPORT_ENTRY_DONE, dest);
  return 1;
}

// Extracts every entry in directory order in one pass, so a solid archive needs no index: the
// cursor and the keystream simply run on from entry to entry. Unlike the single-entry methods it
// catches the library's exceptions and returns 0.
int KbnGCAArchive::ExtractAll() {
  if (!EnsureOpen()) return 0;
  if (!codecReady_) {
    Fail("the codec is not set up");
    return 0;
  }
  // All names are tested before the first file is written, so a refused name leaves nothing half
  // extracted.
  for (const std::string& name : names_) {
    if (!KbnIsSafeEntryName(name)) {
      Report(KBN_REPORT_UNSAFE_NAME, name);
      Fail("entry " + name + " would leave the output folder");
      return 0;
    }
  }
  const uint64_t base = baseOffset_;
  try {
    progressTotal_ = totalSize_;
    progressDone_ = 0;
    readLimit_ = base + dataEnd_;
    SeekArchive(base + dataStart_);
    cursorPosition_ = cursorLeft_ = 0;
    uint64_t storedOffset = 0;
    // Serves solid archives, whose one keystream covers the whole run; otherwise the loop sets a
    // new key for each entry.
    if (encipherData_) cipher_.SetKeyText(ArchiveKey());
    for (uint32_t i = 0; i < entryCount_; ++i) {
      const GcaEntry& entry = entries_[i];
      const std::string dest = Destination(static_cast<int>(i));
      if (keepFolders_ && KbnStrFindLast(dest, '\\') >= 0) {
        const std::string folder = KbnPathParent(dest);
        if (!folder.empty() && !KbnMakeFolders(folder)) {
          Report(KBN_REPORT_FOLDER_FAILED, folder);
          Fail("cannot create " + folder);
          return 0;
        }
      }
      if (entry.attributes & kGcaAttributeFolder) {
        Report(KBN_REPORT_ENTRY_BEGIN, dest);
        if (!KbnMakeFolders(dest)) {
          Report(KBN_REPORT_FOLDER_FAILED, dest);
          Fail("cannot create " + dest);
          return 0;
        }
        KbnSetFileAttributes(KbnPathMakeAbsolute(dest), entry.attributes);
        Report(KBN_REPORT_ENTRY_DONE, dest);
        storedOffset += entry.storedSize;
        continue;
      }
      Report(KBN_REPORT_ENTRY_BEGIN, dest);
      runningCrc_ = 0;
      if (KbnFileExists(dest)) {
        const int answer = Report(KBN_REPORT_FILE_EXISTS, dest);
        // Here 3 ends the whole run, while 1 passes over this entry alone.
        if (answer == 3) return 0;
        if (answer == 1) {
          // The next solid entry starts where this one ends, so its bytes must still be decoded
          // and deciphered. A non-solid entry is passed over by adding its stored size.
          if (solid_) {
            cipherActive_ = encipherData_;
            CursorCopy(entry.size, nullptr);
            cipherActive_ = false;
          }
          storedOffset += entry.storedSize;
          continue;
        }
        if (answer == 0) KbnSetFileAttributes(dest, KBN_ATTR_NORMAL);
      }
      KbnFileStream file;
      if (!file.Open(dest, KbnFileStream::kCreate)) {
        Fail("cannot create " + dest);
        return 0;
      }
      if (!solid_) {
        const uint64_t start = base + dataStart_ + storedOffset;
        readLimit_ = start + entry.storedSize;
        SeekArchive(start);
        cipherActive_ = encipherData_;
        if (cipherActive_) cipher_.SetKeyText(ArchiveKey() + names_[i]);
        if (compressData_) {
          DecodedCopy(entry.size, &file);
        } else {
          RawCopy(entry.size, &file);
        }
      } else {
        cipherActive_ = encipherData_;
        // No seek and no new key: the cursor already stands at this entry's first byte.
        CursorCopy(entry.size, &file);
      }
      cipherActive_ = false;
      if (crc_ && entry.size != 0 && runningCrc_ != entry.crc) {
        Report(KBN_REPORT_ENTRY_CRC, dest);
        if (strictCrc_ && entry.crc != 0) {
          Fail("entry " + names_[i] + ": CRC mismatch");
          return 0;
        }
      }
      SetFileTime(file, entry.time);
      file.Close();
      KbnSetFileAttributes(KbnPathMakeAbsolute(dest), entry.attributes);
      Report(KBN_REPORT_ENTRY_DONE, dest);
      storedOffset += entry.storedSize;
    }
  } catch (const KbnException& e) {
    cipherActive_ = false;
    // Tells a failed output from bad input, as both arrive as the same exception type.
    if (e.GetCode() == KbnException::kWriteShort) {
      Report(KBN_REPORT_WRITE_SHORT, std::string());
      Fail("a write fell short");
    } else {
      Report(KBN_REPORT_READ_SHORT, std::string());
      Fail("the stored data are short or damaged");
    }
    return 0;
  }
  return 1;
}

// ---- handle ----

KbnGCAArchiveHandle::KbnGCAArchiveHandle() : object_(new KbnGCAArchive) { object_->SetOwner(this); }

KbnGCAArchiveHandle::~KbnGCAArchiveHandle() = default;

void KbnGCAArchiveHandle::SetEncipher(int on) {
  object_->SetEncipherData(on);
  object_->SetEncipherDirectory(on);
}

void KbnGCAArchiveHandle::SetCompress(int on) {
  object_->SetCompressData(on);
  object_->SetCompressDirectory(on);
}

void KbnGCAArchiveHandle::SetSolid(int on) {
  object_->SetSolid(on);
  // The solid readers above only take coded blocks, so a solid archive switches compression on.
  // Turning solid off again leaves compression on.
  if (on == 1) {
    object_->SetCompressData(1);
    object_->SetCompressDirectory(1);
  }
}

void KbnGCAArchiveHandle::SetProgressCallback(ProgressFunction function) {
  progress_ = function;
  // The archive calls the forwarder even when function is null; the forwarder then answers 1
  // itself.
  object_->SetProgressFunction(&ForwardProgress);
}

void KbnGCAArchiveHandle::SetReportCallback(ReportFunction function) {
  report_ = function;
  object_->SetReportFunction(&ForwardReport);
}

// For callers that want no exceptions: short or damaged data give false, like any other failure.
bool KbnGCAArchiveHandle::Extract(int index, void* buffer) {
  try {
    return object_->ExtractToMemory(index, buffer) != 0;
  } catch (const KbnException&) {
    return false;
  }
}

int KbnGCAArchiveHandle::ForwardProgress(uint32_t doneLow, uint32_t doneHigh, uint32_t totalLow, uint32_t totalHigh,
                                         void* object) {
  // The archive passes itself as object, and its owner is the pointer the handle's constructor
  // stored. The cast back through void* is right only as long as SetOwner() is given a
  // KbnGCAArchiveHandle pointer.
  auto* handle = static_cast<KbnGCAArchiveHandle*>(static_cast<KbnGCAArchive*>(object)->GetOwner());
  if (handle == nullptr || handle->progress_ == nullptr) return 1;
  return handle->progress_(doneLow, doneHigh, totalLow, totalHigh, handle);
}

int KbnGCAArchiveHandle::ForwardReport(uint32_t code, std::string text, void* object) {
  auto* handle = static_cast<KbnGCAArchiveHandle*>(static_cast<KbnGCAArchive*>(object)->GetOwner());
  // The same answer as Report() gives without a callback, so a handle without one decides nothing
  // differently.
  if (handle == nullptr || handle->report_ == nullptr) return -1;
  return handle->report_(code, std::move(text), handle);
}
