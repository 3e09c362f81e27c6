// The token reader of the ".x" text readers. It knows no grammar: the readers dispatch on keyword
// tokens, read template data positionally as words (numbers and names, punctuation skipped) and skip
// whatever they do not know by brace matching. Numbers are read as the C library reads them in the
// "C" locale, whatever locale the process runs under; a word that is no number reads as 0.
//
// DwrXParseError is raised when the text ends where a token is needed, or by a reader that finds
// data it refuses; it never leaves the readers' entry points. The reason of the last raise is kept
// (Reason) for the entry point's message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dwr/entry/dwr_exception.h"
#include "dwr/text/dwr_ini.h"

class DwrXParseError : public DwrException {
 public:
  DwrXParseError() : DwrException(0, 0, std::string()) {}
};

class DwrXParserBase {
 public:
  // The sets of the readers: whitespace, the word delimiters (every printable ASCII punctuation but
  // '@', '_', '+', '-' and '.', so that -1.5e-3 is one word, and whitespace) and the quoted-text
  // delimiters (line breaks and the double quote).
  static const std::string& WhitespaceSet();
  static const std::string& WordSet();
  static const std::string& QuotedSet();

  DwrXParserBase() = default;
  DwrXParserBase(const DwrXParserBase&) = delete;
  DwrXParserBase& operator=(const DwrXParserBase&) = delete;
  virtual ~DwrXParserBase() = default;

  // The text is not copied: it must outlive the reading.
  virtual void Attach(const char* text, uint32_t size);
  virtual int AtEnd() const;
  virtual int LastWasDelimiter() const;
  // The next token that is not whitespace (punctuation comes back as one-character tokens).
  virtual std::string ReadToken(std::string_view delimiters);
  virtual std::string NextToken();
  virtual void SeekOpenBrace();
  // Called after an opening brace: returns after the brace that closes it.
  virtual void SkipBlock();
  // The next word, punctuation (braces included) skipped.
  virtual std::string ReadWord();
  virtual int ReadInt();
  virtual float ReadFloat();
  virtual std::string ReadName();
  // The text between the next pair of double quotes, line breaks removed.
  virtual std::string ReadQuoted();

  // The next token of a reader's top level; false when the text is used up (which ends it normally).
  bool NextTopToken(std::string& token);
  // A count of elements of `numbers` numbers each: refused when negative or when the rest of the text
  // could not hold that many numbers.
  int ReadCount(int numbers);
  // Raises DwrXParseError with the reason kept.
  [[noreturn]] void Fail(std::string reason);
  const std::string& Reason() const { return reason_; }
  uint32_t Offset() const { return tokenizer_.Position(); }

 private:
  DwrTokenizer tokenizer_;
  std::string reason_;
};

// False for an X file whose header ("xof ", version, then four letters) names another storage than
// text ("bin ", "tzip", "bzip"); `format` then holds those four letters. Data without the header are
// read as text.
bool DwrXStoredAsText(const char* bytes, uint64_t size, std::string& format);

// atoi and atof in the "C" locale.
int DwrXParseInt(const std::string& word);
float DwrXParseFloat(const std::string& word);
