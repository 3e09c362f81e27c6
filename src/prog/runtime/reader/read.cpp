#include "prog/runtime/reader/read.h"

#include <cstdio>
#include <cstdlib>

#include "dwr/files/dwr_file_stream.h"

ReadFile::ReadFile() = default;
ReadFile::~ReadFile() = default;

bool ReadFile::Load(const std::string& path) {
  path_ = path;
  size_ = 0;
  error_.clear();
  stream_ = std::make_unique<DwrFileStream>();
  if (!stream_->LoadWhole(path)) {
    error_ = stream_->GetLastError().empty() ? "the file could not be opened" : stream_->GetLastError();
    stream_.reset();
    return false;
  }
  const uint64_t size = stream_->GetFileSize();
  if (size > 0xFFFFFFFFull) {
    error_ = "the file is 4 GiB or larger";
    stream_.reset();
    return false;
  }
  stream_->Close();  // the bytes stay in the stream's buffer
  size_ = static_cast<uint32_t>(size);
  return true;
}

const uint8_t* ReadFile::Data() const { return stream_ ? stream_->GetBuffer() : nullptr; }

std::string ReadGamePath(const char* name) {
  std::string path = name ? name : "";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void ReadDebugPrint(const char* path, int64_t size) {
  if (!std::getenv("GAME_DEBUG_OUTPUT")) return;
  std::fprintf(stderr, "PC Read:%s (%d)\n", ReadGamePath(path).c_str(), static_cast<int>(size));
}

void ReadErrorPrint(const char* unit, const char* path, const char* fault) {
  std::fprintf(stderr, "%s: %s: %s\n", unit, ReadGamePath(path).c_str(), fault);
}
