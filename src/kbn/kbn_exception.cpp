/*
 * Builds the text of an exception: the thrower's own message when there is one, else a fixed
 * sentence chosen by code.
 */
#include "kbn/kbn_exception.h"

std::string KbnException::Describe(int code, const std::string& message) {
  if (!message.empty()) return message;
  switch (code) {
    case kReadShort: return "archive read fell short or data is invalid";
    case kWriteShort: return "archive write fell short";
    case 0: return "block sorter budget exhausted";
    default: return "archive library error " + std::to_string(code);
  }
}
