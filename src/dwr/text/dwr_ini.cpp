/*
 * Cuts text into tokens and builds on that a reader for the key=value pairs of one configuration
 * section. A file is read whole, the tokenizer splits it into lines, and pairs are kept while the
 * last header seen names the wanted section. Lines are split as raw bytes and converted from the
 * ANSI code page to UTF-8 afterwards, so lookups use UTF-8 keys. Values stay text; the getters
 * interpret them at each call.
 */
#include "dwr/text/dwr_ini.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_fs.h"
#include "dwr/text/dwr_string.h"

namespace {

// Leaving out 0x40 and 0x5F keeps names whole: "a_b=1" splits into "a_b", "=" and "1".
const std::string kDefaultDelimiters = [] {
  std::string set = "\n\r\t ";
  for (int c = 0x21; c <= 0x7E; ++c) {
    const bool punctuation = (c <= 0x2F) || (c >= 0x3A && c <= 0x3F) || (c >= 0x5B && c <= 0x5E) || c == 0x60 ||
                             c >= 0x7B;
    if (punctuation) set += static_cast<char>(c);
  }
  return set;
}();

// The length test lets callers take size - 2 characters without wrapping. "[]" is a header with an
// empty name; "[a] " with a trailing blank is none.
bool IsHeader(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// Calls `line` for every line of the text (CR, LF or both end a line; empty lines are skipped).
template <typename Line>
void ForEachLine(const char* text, uint32_t size, const Line& line) {
  DwrTokenizer tokenizer;
  tokenizer.SetText(text, size);
  while (!tokenizer.AtEnd()) {
    std::string token = tokenizer.Next("\r\n");
    // Each CR or LF comes back as a token of its own with the delimiter flag set, so this drops
    // the line ends.
    if (!tokenizer.WasDelimiter() && !token.empty()) line(token);
  }
}

// strtoul with base 0 as a 32-bit unsigned long would give it: out of range saturates.
uint32_t ToUnsigned32(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // strtoull would skip blanks and take a second sign itself; asking for a digit here makes "--5"
  // and "- 5" give 0.
  if (*p < '0' || *p > '9') return 0;
  errno = 0;
  char* end = nullptr;
  const unsigned long long magnitude = std::strtoull(p, &end, 0);
  if (end == p) return 0;
  // The limit is tested before the sign is applied, so "-4294967296" also saturates to 0xFFFFFFFF.
  if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  const uint32_t value = static_cast<uint32_t>(magnitude);
  return negative ? static_cast<uint32_t>(0u - value) : value;
}

// The form ToUnsigned32 reads, with every character but blanks around it used.
bool WholeNumber(const std::string& text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const char* p = text.c_str();
  while (blank(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long magnitude = std::strtoull(p, &end, 0);
  while (blank(*end)) ++end;
  // "12 " passes and "12x" fails. "08" fails too: base 0 reads it as octal and stops at the 8,
  // where ToUnsigned32 would return 0.
  return *end == '\0' && errno != ERANGE && magnitude <= 0xFFFFFFFFull;
}

}  // namespace

// --- DwrTokenizer ------------------------------------------------------------------------------------

DwrTokenizer::DwrTokenizer() : defaultDelimiters_(kDefaultDelimiters) {}

DwrTokenizer::~DwrTokenizer() = default;

const std::string& DwrTokenizer::DefaultDelimiters() { return kDefaultDelimiters; }

int DwrTokenizer::SetText(const char* text, uint32_t size) {
  // The buffer must outlive its use here. A null text counts as empty, and the delimiter flag
  // keeps its value until the next Next.
  start_ = text;
  current_ = text;
  size_ = text ? size : 0;
  return 1;
}

bool DwrTokenizer::AtEnd() const { return static_cast<uint32_t>(current_ - start_) >= size_; }

int32_t DwrTokenizer::WasDelimiter() const { return delimiterFlag_; }

// Rebuilds the 256-entry table when the set differs from the last one, so repeated calls with one
// set cost a comparison. The cache is mutable: even Peek writes to the object, so threads must not
// share one without a lock.
const bool* DwrTokenizer::TableFor(std::string_view delimiters) const {
  if (!tableValid_ || delimiters != tableSet_) {
    std::fill(std::begin(table_), std::end(table_), false);
    for (char c : delimiters) table_[static_cast<unsigned char>(c)] = true;
    tableSet_.assign(delimiters);
    tableValid_ = true;
  }
  return table_;
}

// Reads the first byte before any bounds check, so callers must have ruled out AtEnd. With "=" as
// the set, "ab=c" yields "ab", "=" and "c".
const char* DwrTokenizer::Scan(const char* from, std::string_view delimiters, bool& delimiter) const {
  const char* end = start_ + size_;
  const bool* table = TableFor(delimiters);
  if (table[static_cast<unsigned char>(*from)]) {
    delimiter = true;
    return from + 1;
  }
  delimiter = false;
  const char* p = from + 1;
  while (p < end && !table[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

std::string DwrTokenizer::Next(std::string_view delimiters) {
  // Set before the end test, so that an exhausted text gives an empty token with the flag at 1.
  delimiterFlag_ = 1;
  token_.clear();
  if (AtEnd()) return token_;
  bool delimiter;
  const char* end = Scan(current_, delimiters, delimiter);
  token_.assign(current_, static_cast<size_t>(end - current_));
  if (!delimiter) delimiterFlag_ = 0;
  current_ = end;
  return token_;
}

std::string DwrTokenizer::Next() { return Next(defaultDelimiters_); }

std::string DwrTokenizer::Peek(std::string_view delimiters) const {
  if (AtEnd()) return {};
  bool delimiter;
  const char* end = Scan(current_, delimiters, delimiter);
  return std::string(current_, static_cast<size_t>(end - current_));
}

std::string DwrTokenizer::Peek() const { return Peek(defaultDelimiters_); }

// --- DwrIniFile --------------------------------------------------------------------------------------

DwrIniFile::~DwrIniFile() = default;

// The new path and section are stored before the file is read and stay stored when that fails. An
// empty path with another section name rereads the same file for that section.
int DwrIniFile::Load(const std::string& path, const std::string& section) {
  if (!path.empty()) path_ = path;
  if (!section.empty()) section_ = section;
  DwrFileStream file;
  // The tokenizer counts in 32 bits, hence the size limit.
  if (path_.empty() || !file.LoadWhole(path_) || file.GetFileSize() > 0xFFFFFFFFull) return 0;
  const auto size = static_cast<uint32_t>(file.GetFileSize());
  text_.assign(reinterpret_cast<const char*>(file.GetBuffer()), size);
  Parse(text_.data(), size);
  return 1;
}

void DwrIniFile::Parse(const char* text, uint32_t size) {
  pairs_.clear();
  // Pairs before the first header are dropped. A second header of the same name selects again and
  // adds to the same pairs.
  bool selected = false;
  ForEachLine(text, size, [&](const std::string& line) {
    if (IsHeader(line)) {
      selected = DwrAnsiToUtf8(line.substr(1, line.size() - 2)) == section_;
      return;
    }
    if (!selected) return;
    const size_t eq = line.find('=');
    // The first '=' splits, so "a=b=c" gives "a" the value "b=c". A bare "key=" is dropped and the
    // getters use their fallback, while key="" stores an empty value.
    if (eq == std::string::npos || eq == 0 || eq + 1 == line.size()) return;
    const std::string key = DwrAnsiToUtf8(line.substr(0, eq));
    std::string value = DwrAnsiToUtf8(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    pairs_[key] = std::move(value);
  });
}

// Path, section and text stay, so a Load with two empty arguments fills the pairs again.
int DwrIniFile::Clear() {
  pairs_.clear();
  return 1;
}

int32_t DwrIniFile::GetInt(const std::string& key, int32_t fallback) const {
  const auto it = pairs_.find(key);
  if (it == pairs_.end()) return fallback;
  // A value that is present but not a number gives 0, not the fallback; IsWholeNumber tells the
  // two apart.
  return static_cast<int32_t>(ToUnsigned32(it->second));
}

bool DwrIniFile::IsWholeNumber(const std::string& key) const {
  const auto it = pairs_.find(key);
  return it != pairs_.end() && WholeNumber(it->second);
}

std::string DwrIniFile::GetString(const std::string& key, const std::string& fallback) const {
  const auto it = pairs_.find(key);
  return it == pairs_.end() ? fallback : it->second;
}

int DwrIniFile::GetBytes(const std::string& key, void* buffer, uint32_t length) const {
  const auto it = pairs_.find(key);
  if (it == pairs_.end()) return 0;
  DwrHexDecode(buffer, length, it->second.c_str());
  // The result reports that the key exists, not how many bytes were decoded; short text leaves the
  // rest of the buffer as it was.
  return 1;
}

uint32_t DwrIniListSections(std::vector<std::string>& list, const std::string& path) {
  std::string text;
  if (!DwrReadWholeFile(path, text) || text.size() > 0xFFFFFFFFull) return 0;
  uint32_t count = 0;
  ForEachLine(text.data(), static_cast<uint32_t>(text.size()), [&](const std::string& line) {
    if (!IsHeader(line)) return;
    // Repeated names are listed again, and entries already in the list stay. The count covers this
    // call alone.
    list.push_back(DwrAnsiToUtf8(line.substr(1, line.size() - 2)));
    ++count;
  });
  return count;
}
