// Whole-file loading for the reader and data control: one road from a data-folder name to the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class DwrFileStream;

// A file loaded whole (loose, or from a GCA archive of its folders). The bytes belong to the object.
class ReadFile {
 public:
  ReadFile();
  ~ReadFile();
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  // Loads `path` (relative to the data folder, '\' or '/' separators). False when the file is missing
  // from the disk and from the archives, unreadable, or 4 GiB or larger; Error() then says why.
  bool Load(const std::string& path);
  const uint8_t* Data() const;
  uint32_t Size() const { return size_; }
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::unique_ptr<DwrFileStream> stream_;
  uint32_t size_ = 0;
  std::string path_;
  std::string error_;
};

// A name with '/' turned into '\'.
std::string ReadGamePath(const char* name);
// Whether two data-folder names name the same file: ASCII letter case ignored, '/' and '\' alike.
bool ReadNameEquals(const char* a, const char* b);

// "PC Read:%s (%d)\n" of the reader: written to standard error only while GAME_DEBUG_OUTPUT is set.
// Both prints show game paths with '\' separators, however they were asked for.
void ReadDebugPrint(const char* path, int64_t size);
// "CDREAD-COPY:SRC:0x%08x -> DST:0x%08x : %d(0x%x)\n" of a copy into main memory, to the silent
// logger; the addresses are printed whole (at least eight digits), never cut to 32 bits.
void ReadCopyLog(const void* source, const void* target, uint32_t bytes);
// A load failure or a rejected file, naming the file: always to standard error.
void ReadErrorPrint(const char* unit, const char* path, const char* fault);
