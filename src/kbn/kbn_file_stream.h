// The archive library's file stream: one open file, whole-file loading with a fallback to GCA archives
// named after a folder of the path, and two standalone file utilities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kbn/kbn_stream.h"

class KbnFileStream : public KbnStream {
 public:
  // Open modes: 0 read (must exist), 1 write (must exist), 2 read and write (must exist), 3 write
  // (created or truncated), 4 read and write (created or truncated).
  enum : int { kRead = 0, kWrite = 1, kReadWrite = 2, kCreate = 3, kCreateReadWrite = 4 };

  KbnFileStream() = default;
  ~KbnFileStream() override;

  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  bool Seek(uint64_t position) override;
  // All bits set on failure.
  uint64_t Tell() override;

  virtual std::string GetPath() const { return path_; }
  virtual bool Reopen(int mode);
  virtual bool OpenRead(const std::string& path) { return Open(path, kRead); }
  virtual bool Open(const std::string& path, int mode);
  virtual bool Close();
  // The whole file into the stream's buffer; an archive entry when the file cannot be opened.
  virtual bool LoadWhole(const std::string& path);
  // The entry named by the path below the nearest archive "<folder>.dat" or "<folder>.gca"
  // (KbnFindArchiveFor), names compared byte for byte. The search stays below the library's current
  // folder, or the process's current directory when that is empty.
  virtual bool LoadFromArchive(const std::string& path);
  virtual int GetHandle() const { return handle_; }
  // The cached size; asked again of the system in the writing modes (0 when that fails).
  virtual uint64_t GetSize();
  virtual uint8_t* GetBuffer() const { return buffer_.get(); }
  virtual void ReleaseBuffer();

  // Why the last LoadFromArchive failed (for the caller's message); names the archive and the entry.
  const std::string& GetLastError() const { return lastError_; }

 private:
  std::string path_;
  int handle_ = -1;
  uint64_t size_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int mode_ = 0;
  std::string lastError_;
};

// Offset just after the first valid "GCAS" block within the first MiB of the file; 0 when none.
uint32_t KbnFindMarkerBlock(const std::string& path);
// The file's SHA-1 as 40 lower-case hexadecimal digits; false when it cannot be opened.
bool KbnFileDigest(const std::string& path, std::string* text);

// The archive search of the loose-file fallback: for each folder of the absolute path, nearest first,
// the archive "<folder>.dat", then "<folder>.gca"; only folders strictly below root are tried (an empty
// root allows every folder of a relative path). The first archive that exists ends the search: its path
// and the entry name below the archive's parent come back. False when none exists or the path does not
// lie below root. exists decides what is there.
bool KbnFindArchiveFor(const std::string& absolutePath, const std::string& root,
                       bool (*exists)(const std::string& path), std::string* archivePath,
                       std::string* entryName);
