// The GCA archive object: opens an archive of any of the three layouts ("GCA0", "GCA1", "GCA3", plain
// or wrapped), answers questions about its entries, extracts them into memory or files, and creates
// wrapped "GCA3" archives. Callers normally hold a KbnGCAArchiveHandle.
//
// Every field read from an archive is checked before it is used: counts, name lengths, 64-bit fields
// and entry ranges must fit the directory and the data area; tables are sized by what the directory
// really holds and a decoded directory grows only with what its blocks yield. Entry names that would
// leave the output folder are refused at extraction into files. An entry whose stored CRC is not 0 and
// differs fails its extraction (SetStrictCrc(0) only reports it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kbn/kbn_cipher.h"
#include "kbn/kbn_crc32.h"
#include "kbn/kbn_exception.h"
#include "kbn/kbn_file_stream.h"
#include "kbn/kbn_gca_format.h"
#include "kbn/kbn_gcf.h"
#include "kbn/kbn_support.h"

// Called after every chunk or block moved; the answer is not looked at.
using KbnProgressFunction = int (*)(uint32_t doneLow, uint32_t doneHigh, uint32_t totalLow,
                                    uint32_t totalHigh, void* object);
// Called for every event; the answer decides where the event asks a question. Without a function
// every answer is -1.
using KbnReportFunction = int (*)(uint32_t code, std::string text, void* object);

// Report codes: grade (0x04 notice, 0x08 confirmation, 0x0C error, 0x10 question), event, side (0x04
// the archive, 0x08 a member file, 0x0C a folder), 0.
enum : uint32_t {
  KBN_REPORT_DIR_ENCIPHERED = 0x04240400,    // 0: decipher with the archive key
  KBN_REPORT_WRONG_KEY = 0x0C240400,         // 0: go on
  KBN_REPORT_DIR_CRC = 0x0C200400,           // 0: go on
  KBN_REPORT_VERSION = 0x0C800400,           // 0: read as legacy (a bad wrapper always fails)
  KBN_REPORT_BUILD_INDEX = 0x08840400,       // 0: build the solid index
  KBN_REPORT_ENTRY_BEGIN = 0x040A0800,
  KBN_REPORT_ENTRY_DONE = 0x040B0800,
  KBN_REPORT_ENTRY_CRC = 0x0C200800,
  KBN_REPORT_ENTRY_TOO_LARGE = 0x0C880800,
  KBN_REPORT_FOLDER_FAILED = 0x0C280C00,
  KBN_REPORT_FILE_EXISTS = 0x100C0800,       // 0 overwrite (attributes cleared), 1 skip, 3 skip / stop
  KBN_REPORT_READ_SHORT = 0x0C180400,
  KBN_REPORT_WRITE_SHORT = 0x0C1C0800,
  KBN_REPORT_UNSAFE_NAME = 0x0C8C0800,       // an entry name would leave the output folder
  // Creation.
  KBN_REPORT_STORING = 0x04060800,
  KBN_REPORT_SOURCE_OPEN = 0x0C100800,       // 0: store an empty entry and go on
  KBN_REPORT_CREATE_WRITE_SHORT = 0x0C1C0400,
  KBN_REPORT_CREATE_READ_SHORT = 0x0C180800,
};

// One record of a creation's file list.
struct KbnFileListEntry {
  std::string name;  // relative to the source's parent
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;
  uint32_t spare[2] = {0, 0};
};

// Append the records of a source (a file, a folder or a pattern) or of a folder's members; the results
// are the numbers appended.
int KbnListFiles(const std::string& source, std::vector<KbnFileListEntry>* list);
int KbnScanFolder(const std::string& folder, const std::string& prefix, std::vector<KbnFileListEntry>* list);
int KbnCountFolder(const std::string& folder, std::vector<KbnFileListEntry>* list);

// The creation order of one source's records: a stable merge sort of indices.
class KbnFileListSorter {
 public:
  // True when a comes before b.
  static bool Before(const std::string& a, const std::string& b);
  // Negative, 0 or positive like a three-way compare.
  static int Compare(const std::string& a, const std::string& b);
  static void Sort(const std::vector<KbnFileListEntry>& list, std::vector<int>* order);
};

// True when the name may be joined below an output folder: not empty, no leading separator, no drive
// or stream colon, no ".." component, no 0 byte.
bool KbnIsSafeEntryName(const std::string& name);

class KbnGCAArchive {
 public:
  KbnGCAArchive();
  ~KbnGCAArchive();
  KbnGCAArchive(const KbnGCAArchive&) = delete;
  KbnGCAArchive& operator=(const KbnGCAArchive&) = delete;

  // Codec and work buffers: must have succeeded before extraction or creation.
  int InitCodec();
  // Closes the archive and frees the codec memory.
  void FreeCodec();
  bool IsCodecReady() const { return codecReady_; }
  uint32_t CompressBlock(uint8_t* out, const uint8_t* src, uint32_t len);

  // Settings.
  void SetArchivePath(const std::string& path);
  const std::string& GetArchivePath() const { return archivePath_; }
  void SetOutputFolder(const std::string& folder) { outputFolder_ = folder; }
  void SetKey(const std::string& key) { key_ = key; }
  void SetSources(const std::vector<std::string>& sources) { sources_ = sources; }
  void SetGivenNames(const std::vector<std::string>& names) { givenNames_ = names; }
  void SetKeepFolders(int on) { keepFolders_ = on != 0; }
  void SetCompressData(int on) { compressData_ = on != 0; }
  void SetEncipherData(int on) { encipherData_ = on != 0; }
  void SetCompressDirectory(int on) { compressDirectory_ = on != 0; }
  void SetEncipherDirectory(int on) { encipherDirectory_ = on != 0; }
  void SetSolid(int on) { solid_ = on != 0; }
  void SetCrc(int on) { crc_ = on != 0; }
  void SetVerifyDirectoryCrc(int on) { verifyDirectoryCrc_ = on != 0; }
  // On (the default): an extracted entry whose stored CRC is not 0 and differs fails the extraction
  // after the report. Off: the mismatch is only reported.
  void SetStrictCrc(int on) { strictCrc_ = on != 0; }
  void SetBaseOffset(uint32_t offset);
  void SetProgressFunction(KbnProgressFunction function) { progress_ = function; }
  void SetReportFunction(KbnReportFunction function) { report_ = function; }
  void SetOwner(void* owner) { owner_ = owner; }
  void* GetOwner() const { return owner_; }

  bool GetCompressData() const { return compressData_; }
  bool GetEncipherData() const { return encipherData_; }
  bool GetCompressDirectory() const { return compressDirectory_; }
  bool GetEncipherDirectory() const { return encipherDirectory_; }
  bool GetSolid() const { return solid_; }
  bool GetCrc() const { return crc_; }
  bool GetKeyError() const { return keyError_; }
  bool GetCrcError() const { return crcError_; }
  bool IsOpen() const { return opened_; }
  // Why the last Open or extraction failed, naming the archive and the entry; never holds key text.
  const std::string& GetLastError() const { return lastError_; }

  int Open();
  int Close();
  int IsSolid();
  int GetEntryCount();
  std::string GetEntryName(int index);
  uint32_t GetEntryCrc(int index);
  uint32_t GetEntryAttributes(int index);
  uint64_t GetEntrySize(int index);
  uint64_t GetEntryStoredSize(int index);
  uint64_t GetEntryTime(int index);
  int GetDirectory(std::vector<std::string>* names, std::vector<GcaEntry>* entries);
  bool AnyOutputExists();
  uint64_t GetTotalSize() const { return totalSize_; }

  // The entry into buffer, which holds GetEntrySize(index) bytes. A read shortfall throws KbnException.
  int ExtractToMemory(int index, void* buffer);
  // The entry below the output folder. Read and write shortfalls throw KbnException.
  int ExtractToFile(int index);
  // Every entry below the output folder, in archive order.
  int ExtractAll();

  // Writes a wrapped "GCA3" archive of the sources to the archive path.
  bool CreateArchive();

 private:
  class Source;
  friend class Source;

  struct SolidIndex {
    bool built = false;
    std::vector<KbnGCACipherSnapshot> snapshots;
    std::vector<uint64_t> blockPosition;  // absolute file position of the entry's first block
    std::vector<uint32_t> snapshot;       // index into snapshots
    std::vector<uint32_t> offset;         // offset inside the decoded block
  };

  int Report(uint32_t code, const std::string& text);
  void Progress(uint64_t add);
  bool EnsureOpen();
  void ResetState();
  std::string ArchiveKey() const;
  std::string DirectoryKey() const;
  bool Fail(const std::string& why);

  // Open steps.
  int OpenLegacy(uint64_t innerPos, const uint8_t* header16, bool wrapped, uint64_t fileSize);
  int OpenGca3(uint64_t innerPos, uint64_t fileSize);
  bool DecodeDirectory(const uint8_t* blocks, size_t blocksSize, uint64_t decodedLength, std::vector<uint8_t>* out);
  bool BuildLegacyTables(const uint8_t* entries, const uint8_t* names, size_t namesLength);
  bool BuildGca3Tables(const uint8_t* entries, const uint8_t* names, size_t namesLength);
  bool CheckRanges();

  // Moving bytes.
  void SeekArchive(uint64_t position);
  void ReadArchive(void* dst, uint32_t n);
  void SkipArchive(uint32_t n);
  void WriteOutput(KbnStream* out, const void* data, uint32_t n);
  void RawCopy(uint64_t n, KbnStream* out);
  void DecodedCopy(uint64_t n, KbnStream* out);
  void CursorCopy(uint64_t n, KbnStream* out);
  uint64_t EntryOffset(int index) const;
  bool BuildSolidIndex();
  bool ExtractEntry(int index, KbnStream* out, const std::string& text);
  std::string Destination(int index) const;

  // Creation steps.
  bool WriteArchive(KbnFileStream& stream);
  void WriteArchiveBytes(KbnFileStream& stream, uint8_t* data, uint32_t n);
  bool StoreFile(KbnFileStream& stream, const std::string& path, const std::string& name, GcaEntry* entry,
                 std::vector<uint8_t>* solidBuffer, uint32_t* solidFill);
  void FlushSolid(KbnFileStream& stream, std::vector<uint8_t>* solidBuffer, uint32_t* solidFill);

  // Settings.
  bool codecReady_ = false;
  bool compressData_ = true;
  bool crc_ = true;
  bool encipherData_ = false;
  bool cipherActive_ = false;
  bool compressDirectory_ = true;
  bool verifyDirectoryCrc_ = true;
  bool encipherDirectory_ = false;
  bool solid_ = false;
  bool strictCrc_ = true;
  std::string key_;
  std::string archivePath_;
  std::string outputFolder_;
  std::vector<std::string> sources_;
  std::vector<std::string> givenNames_;
  bool useGivenNames_ = false;
  bool keepFolders_ = true;

  // Archive state.
  std::unique_ptr<KbnFileStream> stream_;
  bool opened_ = false;
  bool keyError_ = false;
  bool crcError_ = false;
  uint32_t entryCount_ = 0;
  uint64_t dataStart_ = 0;  // from the base
  uint64_t dataEnd_ = 0;    // from the base
  uint32_t baseOffset_ = 0;
  uint64_t totalSize_ = 0;
  std::vector<std::string> names_;
  std::vector<GcaEntry> entries_;
  std::vector<uint64_t> entryOffsets_;  // per-entry layout: from the data start
  std::string lastError_;

  KbnBufferHolder work1_;
  KbnBufferHolder work2_;
  KbnGcfCodec codec_;

  KbnProgressFunction progress_ = nullptr;
  KbnReportFunction report_ = nullptr;
  void* owner_ = nullptr;

  KbnCrc32 crc32_;
  uint32_t runningCrc_ = 0;
  KbnGCACipher cipher_;

  uint64_t progressTotal_ = 0;
  uint64_t progressDone_ = 0;

  // Read position and the end that reads may not pass (absolute file positions).
  uint64_t position_ = 0;
  uint64_t readLimit_ = 0;

  // Decoded-block cursor (solid layout).
  uint32_t cursorPosition_ = 0;
  uint32_t cursorLeft_ = 0;

  SolidIndex solidIndex_;
};

// The archive object as callers hold it: owns the object and forwards to it; callbacks are called with
// the handle in place of the object.
class KbnGCAArchiveHandle {
 public:
  using ProgressFunction = int (*)(uint32_t doneLow, uint32_t doneHigh, uint32_t totalLow, uint32_t totalHigh,
                                   KbnGCAArchiveHandle* handle);
  using ReportFunction = int (*)(uint32_t code, std::string text, KbnGCAArchiveHandle* handle);

  KbnGCAArchiveHandle();
  ~KbnGCAArchiveHandle();
  KbnGCAArchiveHandle(const KbnGCAArchiveHandle&) = delete;
  KbnGCAArchiveHandle& operator=(const KbnGCAArchiveHandle&) = delete;

  KbnGCAArchive* Object() const { return object_.get(); }

  int InitCodec() { return object_->InitCodec(); }
  void FreeCodec() { object_->FreeCodec(); }
  void SetArchivePath(const std::string& path) { object_->SetArchivePath(path); }
  void SetOutputFolder(const std::string& folder) { object_->SetOutputFolder(folder); }
  void SetKey(const std::string& key) { object_->SetKey(key); }
  void SetSources(const std::vector<std::string>& sources) { object_->SetSources(sources); }
  void SetGivenNames(const std::vector<std::string>& names) { object_->SetGivenNames(names); }
  void SetKeepFolders(int on) { object_->SetKeepFolders(on); }
  void SetEncipher(int on);
  void SetCompress(int on);
  void SetSolid(int on);
  void SetBaseOffset(int offset) { object_->SetBaseOffset(static_cast<uint32_t>(offset)); }
  void SetProgressCallback(ProgressFunction function);
  void SetReportCallback(ReportFunction function);
  int Open() { return object_->Open(); }
  int Close() { return object_->Close(); }
  int IsSolid() { return object_->IsSolid(); }
  int GetEntryCount() { return object_->GetEntryCount(); }
  std::string GetEntryName(int index) { return object_->GetEntryName(index); }
  uint32_t GetEntryCrc(int index) { return object_->GetEntryCrc(index); }
  uint32_t GetEntryAttributes(int index) { return object_->GetEntryAttributes(index); }
  uint64_t GetEntrySize(int index) { return object_->GetEntrySize(index); }
  uint64_t GetEntryStoredSize(int index) { return object_->GetEntryStoredSize(index); }
  uint64_t GetEntryTime(int index) { return object_->GetEntryTime(index); }
  int ExtractToMemory(int index, void* buffer) { return object_->ExtractToMemory(index, buffer); }
  int ExtractToFile(int index) { return object_->ExtractToFile(index); }
  int ExtractAll() { return object_->ExtractAll(); }
  bool CreateArchive() { return object_->CreateArchive(); }

  // The reader's interface as the platform's file stream uses it.
  bool Prepare() { return InitCodec() != 0; }
  void SetPath(const std::string& path) { SetArchivePath(path); }
  // ExtractToMemory that answers false in place of a thrown KbnException.
  bool Extract(int index, void* buffer);
  void ReleaseBuffers() { FreeCodec(); }
  const std::string& GetLastError() const { return object_->GetLastError(); }

 private:
  static int ForwardProgress(uint32_t doneLow, uint32_t doneHigh, uint32_t totalLow, uint32_t totalHigh,
                             void* object);
  static int ForwardReport(uint32_t code, std::string text, void* object);

  std::unique_ptr<KbnGCAArchive> object_;
  ProgressFunction progress_ = nullptr;
  ReportFunction report_ = nullptr;
};
