// The archive library's exceptions. They stay inside the library, except that single-entry extraction
// lets a KbnException reach its caller.
#pragma once

#include <stdexcept>
#include <string>

class KbnException : public std::runtime_error {
 public:
  // Codes thrown by the library.
  enum : int {
    kReadShort = 5,   // a read came up short, a seek failed, or coded data is invalid
    kWriteShort = 6,  // a write came up short
    kCodeRead = kReadShort,
    kCodeWrite = kWriteShort,
  };

  explicit KbnException(const std::string& message) : std::runtime_error(message), message_(message) {}
  explicit KbnException(int code, const std::string& message = std::string())
      : std::runtime_error(Describe(code, message)), code_(code), message_(message) {}

  int GetReserved() const { return reserved_; }
  int GetCode() const { return code_; }
  const std::string& GetMessage() const { return message_; }

 private:
  static std::string Describe(int code, const std::string& message);

  int reserved_ = 0;
  int code_ = 0;
  std::string message_;
};

// Thrown by the block sorter when its work budget runs out; the block coder catches it and retries.
class KbnGCAAddNoise : public KbnException {
 public:
  KbnGCAAddNoise() : KbnException(0) {}
};
