// The archive library's exception.
#pragma once

#include <stdexcept>
#include <string>

class KbnException : public std::runtime_error {
 public:
  explicit KbnException(const std::string& message) : std::runtime_error(message) {}
};
