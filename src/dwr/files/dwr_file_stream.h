// The file interface of the whole program: a stream over one open file with five open modes, and
// whole-file loading that falls back to GCA archives when the loose file is missing.
//
// Game paths are UTF-8 with '\' separators in any letter case; they reach the host through DwrHostPath,
// so they resolve case-insensitively against the files that exist. A missing file is looked for in an
// archive named after one of the folders of its path, nearest first, "<folder>.dat" before
// "<folder>.gca", from its own folder up to the base directory and never above it; the first archive
// that exists is the only one searched, its entry names compared with ASCII letter case ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dwr/files/dwr_stream.h"

class DwrFileStream : public DwrStream {
 public:
  // 0 read (must exist), 1 write (must exist), 2 read and write (must exist), 3 write (created or
  // truncated), 4 read and write (created or truncated).
  enum : int32_t { kModeRead = 0, kModeWrite = 1, kModeReadWrite = 2, kModeCreate = 3, kModeCreateReadWrite = 4 };

  DwrFileStream() = default;
  ~DwrFileStream() override;

  uint32_t Read(void* destination, uint32_t count) override;
  uint32_t Write(const void* source, uint32_t count) override;
  bool Seek(uint64_t position) override;
  // kNoPosition when closed or on failure.
  uint64_t Tell() override;
  uint64_t GetSize() override { return GetFileSize(); }

  // False when no path was ever given.
  virtual bool Reopen(int32_t mode);
  virtual bool OpenRead(std::string path) { return Open(std::move(path), kModeRead); }
  // Stores the path (unchanged) and the mode, then opens; an open stream is closed first.
  virtual bool Open(std::string path, int32_t mode);
  // The handle becomes -1; size, mode and buffer stay.
  virtual bool Close();
  // The whole file into the stream's buffer (the file stays open); an archive entry when the file
  // cannot be opened.
  virtual bool LoadWhole(std::string path);
  virtual bool LoadFromArchive(std::string path);
  // Writes a whole file safely: into "<path>.tmp" beside it, flushed to the disk, then renamed over
  // the path, so a failure at any step keeps the old file. False with a reason naming the file and the
  // step in `error` when given.
  static bool SaveWhole(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
  virtual std::string GetPath() const { return path_; }
  virtual int GetHandle() const { return handle_; }
  // Mode 0: the size seen at open time (or the archive entry's size); writing modes: asked again.
  virtual uint64_t GetFileSize();
  virtual uint8_t* GetBuffer() const { return buffer_.get(); }
  // Close, free the buffer, size 0.
  virtual void Release();

  // Why the last open was refused (something other than a regular file in the file's place: opened
  // without waiting, never read, never looked for in an archive) or why the last LoadFromArchive
  // failed, naming the archive and the entry; empty when neither happened.
  const std::string& GetLastError() const { return lastError_; }

  // The archive cache: archives opened once and kept open, with their work buffers, for the whole run
  // (DwrPlatformSettings.archiveCache is the switch). ClearArchiveCache closes and frees them all.
  static void SetArchiveCache(bool on);
  static bool GetArchiveCache();
  static void ClearArchiveCache();
  static size_t ArchiveCacheSize();

 private:
  std::string path_;
  int handle_ = -1;
  uint64_t size_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t mode_ = 0;
  std::string lastError_;
  bool refused_ = false;
};

inline void DwrSetArchiveCache(bool on) { DwrFileStream::SetArchiveCache(on); }
