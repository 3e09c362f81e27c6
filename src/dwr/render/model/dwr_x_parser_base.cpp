/*
 * Cuts X text into tokens and turns them into words, numbers and names for the template readers.
 * The reads go through ReadToken, which drops whitespace and calls Fail when the text runs out, so
 * the loops that seek a brace or a word end on damaged input too. Attach must come before the
 * first read, and the reads share one position that moves forward.
 */
#include "dwr/render/model/dwr_x_parser_base.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string Set(bool (*in)(int c)) {
  std::string s = "\n\r\t ";
  for (int c = 0x21; c <= 0x7E; ++c)
    if (in(c)) s += static_cast<char>(c);
  return s;
}

bool WordDelimiter(int c) {
  return (c >= 0x21 && c <= 0x2A) || c == 0x2C || c == 0x2F || (c >= 0x3A && c <= 0x3F) || (c >= 0x5B && c <= 0x5E) ||
         c == 0x60 || c >= 0x7B;
}

bool IsWhitespace(const std::string& token) {
  return token.size() == 1 && (token[0] == '\n' || token[0] == '\r' || token[0] == '\t' || token[0] == ' ');
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The text size is 32 bits wide, so unbounded nesting could count past an int.
constexpr int kMaxSkipDepth = 1 << 20;

}  // namespace

bool DwrXStoredAsText(const char* bytes, uint64_t size, std::string& format) {
  if (size < 12 || std::memcmp(bytes, "xof ", 4) != 0) return true;
  format.assign(bytes + 8, 4);
  return format == "txt " || format == "TXT ";
}

int DwrXParseInt(const std::string& word) {
  const long v = strtol_l(word.c_str(), nullptr, 10, CLocale());
  // Numbers out of range stick to the int limits: 5000000000 reads as 2147483647.
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

float DwrXParseFloat(const std::string& word) { return static_cast<float>(strtod_l(word.c_str(), nullptr, CLocale())); }

const std::string& DwrXParserBase::WhitespaceSet() {
  static const std::string s = "\n\r\t ";
  return s;
}

const std::string& DwrXParserBase::WordSet() {
  static const std::string s = Set(WordDelimiter);
  return s;
}

const std::string& DwrXParserBase::QuotedSet() {
  static const std::string s = "\n\r\"";
  return s;
}

void DwrXParserBase::Attach(const char* text, uint32_t size) {
  tokenizer_.Attach(text, size);
  reason_.clear();
}

int DwrXParserBase::AtEnd() const { return tokenizer_.AtEnd() ? 1 : 0; }

int DwrXParserBase::LastWasDelimiter() const { return tokenizer_.LastWasDelimiter(); }

void DwrXParserBase::Fail(std::string reason) {
  reason_ = std::move(reason);
  throw DwrXParseError();
}

std::string DwrXParserBase::ReadToken(std::string_view delimiters) {
  if (tokenizer_.AtEnd()) Fail("the text ends inside a template");
  for (;;) {
    std::string token = tokenizer_.NextToken(delimiters);
    // Both tests are needed: inside quotes a space is no delimiter, so a token of one space is
    // text and is kept.
    if (!(tokenizer_.LastWasDelimiter() && IsWhitespace(token))) return token;
    if (tokenizer_.AtEnd()) Fail("the text ends inside a template");
  }
}

std::string DwrXParserBase::NextToken() { return ReadToken(DwrTokenizer::DefaultDelimiters()); }

bool DwrXParserBase::NextTopToken(std::string& token) {
  if (tokenizer_.AtEnd()) return false;
  try {
    token = NextToken();
  } catch (const DwrXParseError&) {
    return false;
  }
  return true;
}

void DwrXParserBase::SeekOpenBrace() {
  while (NextToken() != "{") {
  }
}

void DwrXParserBase::SkipBlock() {
  int depth = 1;
  while (depth > 0) {
    const std::string token = NextToken();
    if (token == "{") {
      if (++depth > kMaxSkipDepth) Fail("braces nest too deeply");
    } else if (token == "}") {
      --depth;
    }
  }
}

std::string DwrXParserBase::ReadWord() {
  for (;;) {
    std::string token = ReadToken(WordSet());
    // From "1.5;,2.0;" one call gives 1.5 and the next 2.0, the separators being passed over as
    // delimiter tokens.
    if (!tokenizer_.LastWasDelimiter()) return token;
  }
}

int DwrXParserBase::ReadInt() { return DwrXParseInt(ReadWord()); }

float DwrXParserBase::ReadFloat() { return DwrXParseFloat(ReadWord()); }

std::string DwrXParserBase::ReadName() { return ReadWord(); }

std::string DwrXParserBase::ReadQuoted() {
  while (NextToken() != "\"") {
  }
  std::string text;
  for (;;) {
    // Line breaks come back as whitespace delimiters, which ReadToken drops, so text split over
    // two lines is joined without a gap.
    const std::string token = ReadToken(QuotedSet());
    if (token == "\"") return text;
    text += token;
  }
}

int DwrXParserBase::ReadCount(int numbers) {
  const int n = ReadInt();
  const uint64_t left = tokenizer_.Size() - tokenizer_.Position();
  // Each number takes at least one byte, so 100 elements of 6 numbers need 600 bytes left. The
  // 64-bit product cannot overflow, and the negative test comes first because the cast would make
  // such a count huge.
  if (n < 0 || uint64_t(n) * uint64_t(numbers) > left)
    Fail("a count of " + std::to_string(n) + " is more than the text holds");
  return n;
}
