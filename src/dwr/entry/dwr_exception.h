// The platform layer's exception: two integers and a message. The frame pacer throws "EXIT" when the
// window's message loop has ended; that is the only way out of the game's main function.
#pragma once

#include <cstdint>
#include <string>

class DwrException {
 public:
  explicit DwrException(std::string message) : message_(std::move(message)) {}
  DwrException(int32_t code, int32_t detail, std::string message)
      : code_(code), detail_(detail), message_(std::move(message)) {}

  std::string GetMessage() const { return message_; }
  int32_t Code() const { return code_; }
  int32_t Detail() const { return detail_; }

 private:
  int32_t code_ = 0;
  int32_t detail_ = 0;
  std::string message_;
};
