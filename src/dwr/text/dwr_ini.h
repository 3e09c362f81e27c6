// The configuration reader and the character tokenizer it splits files with.
//
// DwrIniFile keeps the key=value pairs of one section. Its rules are strict: a header is a line that
// begins with '[' and ends with ']', matched byte for byte; a pair needs an '=' that is neither first
// nor last, and neither key nor value is trimmed; a value in double quotes loses them; a later key
// overwrites an earlier one; there are no comments. The lenient profile-string reader
// (DwrApiGetPrivateProfileString) reads the other sections of the same file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reads a caller's buffer, which it does not copy. A text comes back as runs of non-delimiters and
// single delimiter characters.
class DwrTokenizer {
 public:
  DwrTokenizer();
  virtual ~DwrTokenizer();

  virtual int SetText(const char* text, uint32_t size);
  virtual bool AtEnd() const;
  // 1 when the last token taken was a single delimiter or nothing.
  virtual int32_t WasDelimiter() const;
  virtual std::string Next(std::string_view delimiters);
  virtual std::string Next();
  // The token Next would return; nothing moves and the flag stays.
  virtual std::string Peek(std::string_view delimiters) const;
  virtual std::string Peek() const;

  // The names the model readers use.
  int Attach(const char* text, uint32_t size) { return SetText(text, size); }
  std::string NextToken(std::string_view delimiters) { return Next(delimiters); }
  std::string NextTokenDefault() { return Next(); }
  int32_t LastWasDelimiter() const { return WasDelimiter(); }
  // Bytes of the text taken so far.
  uint32_t Position() const { return static_cast<uint32_t>(current_ - start_); }
  uint32_t Size() const { return size_; }

  // Line feed, carriage return, tab, space and the printable ASCII punctuation but '@' and '_'.
  static const std::string& DefaultDelimiters();

 private:
  // The end of the token at `from` and whether it is a delimiter.
  const char* Scan(const char* from, std::string_view delimiters, bool& delimiter) const;
  // Membership table of the delimiter set used last.
  const bool* TableFor(std::string_view delimiters) const;

  uint32_t size_ = 0;
  const char* start_ = nullptr;
  const char* current_ = nullptr;
  int32_t delimiterFlag_ = 1;
  std::string token_;
  std::string defaultDelimiters_;
  std::string spare_;
  mutable std::string tableSet_;
  mutable bool table_[256] = {};
  mutable bool tableValid_ = false;
};

class DwrIniFile {
 public:
  DwrIniFile() = default;
  virtual ~DwrIniFile();

  // A non-empty argument replaces the stored one. The file is read whole through DwrFileStream, so a
  // missing loose file is looked for in the archives of its folders. 0 when it cannot be read; the
  // pairs and the text then stay.
  virtual int Load(const std::string& path, const std::string& section);
  virtual int Clear();
  // strtoul with base 0 into 32 bits ("0x" hexadecimal, leading "0" octal, "-1" wraps to -1).
  virtual int32_t GetInt(const std::string& key, int32_t fallback) const;
  // True when the key is present and its whole value is a number as GetInt reads it: a sign, then
  // decimal, "0x" hexadecimal or leading-"0" octal digits, within 32 bits, and only blanks around.
  bool IsWholeNumber(const std::string& key) const;
  virtual std::string GetString(const std::string& key, const std::string& fallback) const;
  // Hexadecimal text, two characters a byte, into at most `length` bytes; 0 (buffer untouched) when
  // the key is absent.
  virtual int GetBytes(const std::string& key, void* buffer, uint32_t length) const;

  // Replaces the pairs with those of the stored section in `text`.
  void Parse(const char* text, uint32_t size);

  const std::string& Path() const { return path_; }
  const std::string& Section() const { return section_; }
  const std::map<std::string, std::string>& Pairs() const { return pairs_; }
  // The bytes of the file the last successful Load read, for readers of its other sections.
  const std::string& Text() const { return text_; }

 private:
  std::string path_;
  std::string text_;
  std::string section_;
  std::map<std::string, std::string> pairs_;
};

// Appends every section name of the file; 0 when it cannot be read.
uint32_t DwrIniListSections(std::vector<std::string>& list, const std::string& path);
