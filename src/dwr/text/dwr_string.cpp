/*
 * Converts text between UTF-8, UTF-16 and a settable ANSI code page, and adds helpers for
 * formatting, hexadecimal text, searching and owned byte buffers. ANSI conversions go one
 * character at a time through iconv descriptors held per thread, with a shortcut for ASCII. The
 * code page name is shared under a mutex, and a generation counter tells each descriptor when to
 * reopen. The string conversions stop at the first NUL, while the two that take a length convert
 * NULs as well and write to the caller's buffer.
 */
#include "dwr/text/dwr_string.h"

#include <iconv.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "dwr/files/dwr_wide.h"

namespace {

// --- UTF-8 ------------------------------------------------------------------------------------------

// Decodes the character at p. Returns the bytes it takes, or 0 when the sequence would run past end.
// Without fourByte a lead of 0xF0 or above is read as a 3-byte lead.
size_t DecodeUtf8(const uint8_t* p, const uint8_t* end, bool fourByte, uint32_t& cp) {
  // The caller must ensure p < end. The lead byte alone fixes the length, and the bytes after it
  // are masked: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
  const uint8_t lead = p[0];
  size_t n;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  if (lead < 0xE0)
    n = 2;
  else if (lead < 0xF0 || !fourByte)
    n = 3;
  else
    n = 4;
  if (static_cast<size_t>(end - p) < n) return 0;
  switch (n) {
    case 2:
      cp = ((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      break;
    case 3:
      cp = ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      break;
    default:
      cp = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      break;
  }
  return n;
}

// Appends the code point as one unit or a surrogate pair; returns the number of units.
size_t PutUnits(uint32_t cp, char16_t* out) {
  // The buffer needs room for two units. 0x1F600 less 0x10000 is 0xF600, whose upper bits give
  // 0xD83D. The low ten bits are the same before and after the subtraction and give 0xDE00.
  if (cp > 0xFFFF) {
    out[0] = static_cast<char16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x7FF));
    out[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    return 2;
  }
  out[0] = static_cast<char16_t>(cp);
  return 1;
}

// The smallest form that holds the value is used: 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string UpToNul(const std::string& text) { return std::string(text.c_str()); }

DwrWideString UpToNul(const DwrWideString& text) {
  const size_t nul = text.find(u'\0');
  return nul == DwrWideString::npos ? text : text.substr(0, nul);
}

// --- The ANSI code page through iconv ----------------------------------------------------------------

std::mutex g_codePageMutex;
// Guarded by g_codePageMutex; CurrentCodePage hands out a copy, so the lock is not held while
// iconv works.
std::string g_codePage = "CP1252";
// Bumped by every change of code page, so that a thread's descriptors know when to reopen.
std::atomic<uint32_t> g_codePageGeneration{1};
// Whether the code page writes 0x00 to 0x7F as ASCII does (every code page the program meets does).
std::atomic<bool> g_asciiIdentity{true};

std::string CurrentCodePage() {
  std::lock_guard<std::mutex> lock(g_codePageMutex);
  return g_codePage;
}

// Checks the 128 ASCII characters both ways through a code page.
bool KeepsAscii(const std::string& name) {
  const iconv_t to = iconv_open(name.c_str(), "UTF-16LE");
  const iconv_t from = iconv_open("UTF-16LE", name.c_str());
  // If either descriptor fails to open, the loop is skipped and the answer is false.
  bool same = to != reinterpret_cast<iconv_t>(-1) && from != reinterpret_cast<iconv_t>(-1);
  for (int c = 0; same && c < 0x80; ++c) {
    char unit[2] = {static_cast<char>(c), 0};
    char out[8];
    char* src = unit;
    char* dst = out;
    size_t srcLeft = 2;
    size_t dstLeft = sizeof out;
    // The output must be exactly one byte equal to the input, so a code page with wider ASCII
    // characters fails here.
    same = iconv(to, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && dst == out + 1 &&
           out[0] == static_cast<char>(c);
    char byte = static_cast<char>(c);
    src = &byte;
    dst = out;
    srcLeft = 1;
    dstLeft = sizeof out;
    same = same && iconv(from, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && dst == out + 2 &&
           out[0] == static_cast<char>(c) && out[1] == 0;
  }
  if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
  if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
  return same;
}

// One iconv descriptor per thread and direction, reopened when the code page changes.
class Iconv {
 public:
  Iconv(bool toAnsi) : toAnsi_(toAnsi) {}
  ~Iconv() { Close(); }

  // Converts in[0..inBytes) whole; returns the output bytes or -1 when iconv refuses the input.
  long Convert(const char* in, size_t inBytes, char* out, size_t outBytes) {
    if (!Ready()) return -1;
    // Returns the descriptor to its initial state, so nothing left by an earlier, perhaps refused,
    // input affects this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t srcLeft = inBytes;
    size_t dstLeft = outBytes;
    const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
    // A positive result from iconv counts irreversible conversions and is no error. On -1 the
    // caller must ignore whatever was already written to out.
    if (r == static_cast<size_t>(-1) || srcLeft != 0) return -1;
    // A stateful code page may need its shift sequence closed.
    if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return -1;
    return static_cast<long>(outBytes - dstLeft);
  }

 private:
  // Opens the descriptor on first use and after a change of code page. The generation is read
  // before the name: if a change falls between the two, the new name is stored under the old
  // number and the next call merely reopens. In the other order an old name could be kept under
  // the new number.
  bool Ready() {
    const uint32_t generation = g_codePageGeneration.load(std::memory_order_acquire);
    if (cd_ != reinterpret_cast<iconv_t>(-1) && generation == generation_) return true;
    Close();
    const std::string page = CurrentCodePage();
    cd_ = toAnsi_ ? iconv_open(page.c_str(), "UTF-16LE") : iconv_open("UTF-16LE", page.c_str());
    generation_ = generation;
    return cd_ != reinterpret_cast<iconv_t>(-1);
  }
  void Close() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    // Marking the descriptor closed lets Ready retry after a failed open and keeps the destructor
    // from closing it twice.
    cd_ = reinterpret_cast<iconv_t>(-1);
  }

  bool toAnsi_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  uint32_t generation_ = 0;
};

// An iconv descriptor carries conversion state, so threads cannot use one at the same time; a
// thread_local object needs no lock and is closed when its thread ends.
Iconv& ToAnsi() {
  thread_local Iconv converter(true);
  return converter;
}

Iconv& FromAnsi() {
  thread_local Iconv converter(false);
  return converter;
}

// One character (one or two units) into at most two bytes. Returns the bytes written; a character
// the code page lacks gives '?'; 0 when the code page needs more than two bytes for it.
size_t UnitsToAnsi(const char16_t* units, size_t count, char* out) {
  // Skips iconv for ASCII while the flag says that the code page keeps those bytes unchanged.
  if (count == 1 && units[0] < 0x80 && g_asciiIdentity.load(std::memory_order_relaxed)) {
    out[0] = static_cast<char>(units[0]);
    return 1;
  }
  // Room for two units. The bytes are laid out low first by hand to match UTF-16LE on a host of
  // either byte order.
  char in[4];
  for (size_t i = 0; i < count; ++i) {
    in[2 * i] = static_cast<char>(units[i] & 0xFF);
    in[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  char buffer[16];
  const long n = ToAnsi().Convert(in, 2 * count, buffer, sizeof buffer);
  if (n < 0) {
    out[0] = '?';
    return 1;
  }
  // Callers pass a two-byte buffer, so a longer sequence is reported as 0 instead of being cut.
  if (n == 0 || n > 2) return 0;
  std::memcpy(out, buffer, static_cast<size_t>(n));
  return static_cast<size_t>(n);
}

// Decodes the ANSI character at p into units: a single byte, or a double-byte character. Returns the
// bytes taken and sets `units`; 0 when neither form decodes.
size_t AnsiToUnits(const char* p, size_t left, DwrWideString& units) {
  if (static_cast<unsigned char>(p[0]) < 0x80 && g_asciiIdentity.load(std::memory_order_relaxed)) {
    units.assign(1, static_cast<char16_t>(p[0]));
    return 1;
  }
  char buffer[16];
  // One byte is tried first. The lead byte of a double-byte character is incomplete alone, so
  // iconv refuses it and the second pass takes both. Trying two bytes first would swallow two
  // single-byte characters as one.
  for (size_t n = 1; n <= 2 && n <= left; ++n) {
    const long bytes = FromAnsi().Convert(p, n, buffer, sizeof buffer);
    if (bytes <= 0) continue;
    units.clear();
    // Under CP1252 the byte 0x80 comes back as AC 20, which is joined to 0x20AC.
    for (long i = 0; i + 1 < bytes; i += 2)
      units += static_cast<char16_t>(static_cast<uint8_t>(buffer[i]) |
                                     (static_cast<uint8_t>(buffer[i + 1]) << 8));
    return n;
  }
  return 0;
}

}  // namespace

// --- Conversions -------------------------------------------------------------------------------------

DwrWideString DwrUtf8ToWide(const std::string& text) {
  const std::string in = UpToNul(text);
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  const auto* end = p + in.size();
  DwrWideString out;
  // Enough for the result: a sequence gives no more units than it has bytes, and a 4-byte one
  // gives two.
  out.reserve(in.size());
  char16_t units[2];
  while (p < end) {
    uint32_t cp;
    const size_t n = DecodeUtf8(p, end, true, cp);
    // A sequence cut off by the end of the text stops the conversion; what came before it is kept.
    if (n == 0) break;
    p += n;
    out.append(units, PutUnits(cp, units));
  }
  return out;
}

std::string DwrWideToUtf8(const DwrWideString& text) {
  const DwrWideString in = UpToNul(text);
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate without its low half makes the whole result empty, not just the part from
      // there on.
      if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return {};
      // 0xD83D and 0xDE00 give 0x10000 + 0xF600 = 0x1F600. The extra step of i then skips the low
      // half.
      cp = 0x10000 + (((cp & 0x3FF) << 10) | (in[i + 1] & 0x3FFu));
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string DwrUtf8ToAnsi(const std::string& text) {
  const std::string in = UpToNul(text);
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  const auto* end = p + in.size();
  std::string out;
  out.reserve(in.size());
  while (p < end) {
    uint32_t cp;
    // With fourByte off the code point stays within 16 bits, so the cast to one unit below loses
    // nothing.
    const size_t n = DecodeUtf8(p, end, false, cp);
    if (n == 0) break;
    p += n;
    const char16_t unit = static_cast<char16_t>(cp);
    char bytes[2];
    const size_t written = UnitsToAnsi(&unit, 1, bytes);
    // A character that needs more than two bytes empties the whole result, while one the code page
    // lacks becomes '?' and the text goes on.
    if (written == 0) return {};
    out.append(bytes, written);
  }
  return out;
}

std::string DwrAnsiToUtf8(const std::string& text) {
  const std::string in = UpToNul(text);
  std::string out;
  out.reserve(in.size());
  DwrWideString units;
  for (size_t i = 0; i < in.size();) {
    const size_t n = AnsiToUnits(in.data() + i, in.size() - i, units);
    // Bytes that decode neither singly nor as a pair empty the whole result, so callers cannot
    // tell this from an empty input.
    if (n == 0) return {};
    i += n;
    for (char16_t unit : units) AppendUtf8(out, unit);
  }
  return out;
}

DwrWideString DwrAnsiToWide(const std::string& text) {
  const std::string in = UpToNul(text);
  DwrWideString out;
  DwrWideString units;
  for (size_t i = 0; i < in.size();) {
    const size_t n = AnsiToUnits(in.data() + i, in.size() - i, units);
    if (n == 0) return {};
    i += n;
    out += units;
  }
  return out;
}

std::string DwrWideToAnsi(const DwrWideString& text) {
  const DwrWideString in = UpToNul(text);
  std::string out;
  // Units are converted one by one, so the halves of a surrogate pair are not joined here.
  for (char16_t unit : in) {
    char bytes[2];
    const size_t written = UnitsToAnsi(&unit, 1, bytes);
    if (written == 0) return {};
    out.append(bytes, written);
  }
  return out;
}

// The caller provides room for length units, which is enough because no sequence yields more units
// than bytes. No terminator is added; the count returned marks the end.
size_t DwrUtf8ToWideChars(char16_t* out, const char* in, size_t length) {
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  const auto* end = p + length;
  size_t written = 0;
  while (p < end) {
    uint32_t cp;
    const size_t n = DecodeUtf8(p, end, true, cp);
    if (n == 0) break;
    p += n;
    written += PutUnits(cp, out + written);
  }
  return written;
}

size_t DwrUtf8ToAnsiChars(char* out, const char* in, size_t length) {
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  const auto* end = p + length;
  size_t written = 0;
  char16_t units[2];
  while (p < end) {
    uint32_t cp;
    const size_t n = DecodeUtf8(p, end, true, cp);
    if (n == 0) break;
    p += n;
    // A NUL bypasses the code page and stays one byte, so separators inside the text survive.
    if (cp == 0) {
      out[written++] = '\0';
      continue;
    }
    const size_t count = PutUnits(cp, units);
    char bytes[2];
    // Both halves of a surrogate pair go in together, so a code page that has such a character can
    // encode it.
    size_t bytesWritten = UnitsToAnsi(units, count, bytes);
    // Unlike DwrUtf8ToAnsi, a character too long for two bytes becomes '?' and the rest is still
    // converted.
    if (bytesWritten == 0) {
      bytes[0] = '?';
      bytesWritten = 1;
    }
    // A 1-byte input never yields more than 1 byte: its unit is below 0x80.
    for (size_t i = 0; i < bytesWritten; ++i) out[written++] = bytes[i];
  }
  return written;
}

bool DwrSetAnsiCodePage(const std::string& name) {
  // Both directions are probed before any shared state changes, so an unknown name returns false
  // and the old code page stays in force.
  const iconv_t a = iconv_open(name.c_str(), "UTF-16LE");
  if (a == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(a);
  const iconv_t b = iconv_open("UTF-16LE", name.c_str());
  if (b == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(b);
  // Done before the lock is taken, so other threads do not wait for its 256 conversions.
  const bool ascii = KeepsAscii(name);
  std::lock_guard<std::mutex> lock(g_codePageMutex);
  g_codePage = name;
  g_asciiIdentity.store(ascii);
  // Raised after the name is stored; the release pairs with the acquire in Ready, which then reads
  // the new name.
  g_codePageGeneration.fetch_add(1, std::memory_order_release);
  return true;
}

std::string DwrGetAnsiCodePage() { return CurrentCodePage(); }

// --- System queries ----------------------------------------------------------------------------------

bool DwrQueryIsNT() { return true; }

bool DwrIsNT() {
  // The static initializer runs once even when threads race to it, so this function calls
  // DwrWideApiLoad a single time, at its first use.
  static const bool isNT = [] {
    const bool nt = DwrQueryIsNT();
    if (nt) DwrWideApiLoad();
    return nt;
  }();
  return isNT;
}

uint64_t DwrGetTotalPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 for a value it cannot give; the result is then 0.
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying: 4,194,304 pages of 4096 bytes make 16 GiB, more than 32 bits hold.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// --- Text operations ---------------------------------------------------------------------------------

std::string DwrStringFormat(const char* format, ...) {
  // A result of more than 1,048,576 characters comes back empty, not shortened, and so does a
  // formatting error.
  constexpr int kLimit = 0x100000;
  va_list args;
  va_start(args, format);
  va_list measure;
  // The measuring pass uses up its argument list, so it works on a copy and the second pass takes
  // the original.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string out;
  if (length > 0 && length <= kLimit) {
    out.resize(static_cast<size_t>(length));
    // The extra byte is for the terminator, which falls on the string's own closing NUL.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  va_end(args);
  return out;
}

std::string DwrStringReplaceAll(const std::string& text, const std::string& pattern,
                                const std::string& replacement) {
  // An empty pattern matches at every position, so the loop below would not end.
  if (pattern.empty()) return text;
  std::string out = text;
  size_t pos = 0;
  while ((pos = out.find(pattern, pos)) != std::string::npos) {
    out.replace(pos, pattern.size(), replacement);
    // Moves past the inserted text so that it is not searched again; replacing "x" by "xx" in
    // "axb" gives "axxb" and stops.
    pos += replacement.size();
  }
  return out;
}

std::string DwrHexEncode(const void* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::string out(2 * count, '0');
  for (size_t i = 0; i < count; ++i) {
    // The high half comes first: 0x1F becomes "1f".
    out[2 * i] = kDigits[p[i] >> 4];
    out[2 * i + 1] = kDigits[p[i] & 0xF];
  }
  return out;
}

std::string DwrHexEncodeString(const std::string& bytes) { return DwrHexEncode(bytes.data(), bytes.size()); }

namespace {
uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  // Other characters count as the digit 0, so "1g" decodes to 0x10.
  return 0;
}
}  // namespace

// Returns the number of bytes written, at most count. The text must end in a NUL or hold 2 * count
// characters. A last digit without a partner is dropped: "abc" gives the one byte 0xAB.
size_t DwrHexDecode(void* out, size_t count, const char* hex) {
  auto* p = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < count; ++i) {
    const char high = hex[2 * i];
    // The first digit is tested before the second is read, so reading does not go past the
    // terminator.
    if (high == '\0') return i;
    const char low = hex[2 * i + 1];
    if (low == '\0') return i;
    p[i] = static_cast<uint8_t>((HexValue(high) << 4) | HexValue(low));
  }
  return count;
}

std::string DwrHexDecodeString(const std::string& hex) {
  std::string buffer(hex.size() / 2 + 1, '\0');
  DwrHexDecode(buffer.data(), hex.size() / 2, hex.c_str());
  // The spare zero byte ends the text. The result also ends at the first decoded zero: "410042"
  // gives "A".
  return std::string(buffer.c_str());
}

bool DwrAsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (DwrAsciiLower(a[i]) != DwrAsciiLower(b[i])) return false;
  return true;
}

// Spaces separate items; tabs do not. A quote counts when it opens an item, so a"b c" splits into
// a"b and c". No escapes are handled.
std::vector<std::string> DwrSplitCommandLine(const std::string& line) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && line[i] == ' ') ++i;
    if (i >= n) break;
    std::string item;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      // A quote that is not closed takes the rest of the line.
      const size_t stop = close == std::string::npos ? n : close;
      item = line.substr(i + 1, stop - i - 1);
      i = close == std::string::npos ? n : close + 1;
    } else {
      const size_t space = line.find(' ', i);
      const size_t stop = space == std::string::npos ? n : space;
      item = line.substr(i, stop - i);
      i = stop;
    }
    // Drops the empty item that a pair of quotes with nothing between them leaves.
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

// --- Buffers -----------------------------------------------------------------------------------------

DwrByteBuffer::DwrByteBuffer(uint64_t bytes) : size(bytes), data(new uint8_t[bytes]()) {}

DwrByteBuffer::DwrByteBuffer(const DwrByteBuffer& other)
    : size(other.size), data(new uint8_t[other.size]) {
  if (size) std::memcpy(data, other.data, size);
}

DwrByteBuffer::DwrByteBuffer(DwrByteBuffer&& other) noexcept : size(other.size), data(other.data) {
  // The source gives up its block, so its destructor deletes a null pointer, which does nothing.
  other.size = 0;
  other.data = nullptr;
}

DwrByteBuffer& DwrByteBuffer::operator=(const DwrByteBuffer& other) {
  if (this != &other) {
    // The copy is complete before this object changes, so a failed allocation leaves the old
    // contents in place.
    DwrByteBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

DwrByteBuffer& DwrByteBuffer::operator=(DwrByteBuffer&& other) noexcept {
  // Without this test a self-move would delete the block and then lose it.
  if (this != &other) {
    delete[] data;
    size = other.size;
    data = other.data;
    other.size = 0;
    other.data = nullptr;
  }
  return *this;
}

DwrByteBuffer::~DwrByteBuffer() { delete[] data; }

void DwrByteBuffer::Resize(uint64_t bytes) {
  // The new block is zeroed, so bytes gained by growing read as 0. It is allocated before the old
  // one is freed; pointers into the old data are invalid afterwards.
  auto* block = new uint8_t[bytes]();
  const uint64_t keep = bytes < size ? bytes : size;
  if (keep) std::memcpy(block, data, keep);
  delete[] data;
  data = block;
  size = bytes;
}

void DwrFreeAndNull(uint8_t** pointer) {
  // The block must come from new[]. A null *pointer is accepted, but pointer itself must not be
  // null.
  delete[] *pointer;
  *pointer = nullptr;
}

void DwrMakeMultiString(DwrByteBuffer& out, const std::vector<std::string>& list) {
  // Starts at 1 for the closing NUL: "ab" and "c" need 1 + 3 + 2 = 6 bytes. An empty list gives a
  // single NUL.
  uint64_t total = 1;
  for (const std::string& s : list) total += s.size() + 1;
  // Replaces whatever out held; its old block is freed.
  out = DwrByteBuffer(total);
  uint8_t* p = out.data;
  for (const std::string& s : list) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = 0;
  }
  *p = 0;
}

void DwrMakeMultiStringW(DwrByteBuffer& out, const std::vector<std::string>& list) {
  std::vector<DwrWideString> wide;
  // Counts 16-bit units, doubled to bytes below: "ab" alone needs 4 units, so 8 bytes, stored low
  // byte first.
  uint64_t units = 1;
  for (const std::string& s : list) {
    wide.push_back(DwrUtf8ToWide(s));
    units += wide.back().size() + 1;
  }
  out = DwrByteBuffer(2 * units);
  uint8_t* p = out.data;
  for (const DwrWideString& w : wide) {
    for (char16_t unit : w) {
      *p++ = static_cast<uint8_t>(unit & 0xFF);
      *p++ = static_cast<uint8_t>(unit >> 8);
    }
    *p++ = 0;
    *p++ = 0;
  }
  p[0] = 0;
  p[1] = 0;
}

void DwrMakeMultiStringA(DwrByteBuffer& out, const std::vector<std::string>& list) {
  std::vector<std::string> ansi;
  for (const std::string& s : list) ansi.push_back(DwrUtf8ToAnsi(s));
  // An entry that DwrUtf8ToAnsi cannot convert arrives here as an empty string and adds a lone
  // NUL.
  DwrMakeMultiString(out, ansi);
}

int DwrStrFindChar(const char* text, char c) {
  if (!text) return -1;
  for (int i = 0;; ++i) {
    // The match is tested before the end, so searching for NUL returns the length of the text.
    if (text[i] == c) return i;
    if (text[i] == 0) return -1;
  }
}

int DwrStrFindLastChar(const char* text, char c) {
  if (!text) return -1;
  int found = -1;
  for (int i = 0;; ++i) {
    // Here too the match comes first, and NUL gives the length.
    if (text[i] == c) found = i;
    if (text[i] == 0) return found;
  }
}

const uint8_t* DwrMemFind(const uint8_t* buffer, size_t length, const uint8_t* pattern, size_t patternLength) {
  // The length test also keeps the comparison below within the buffer. A non-null pattern of
  // length 0 matches at the start.
  if (!buffer || !pattern || patternLength > length) return nullptr;
  for (size_t i = 0; i + patternLength <= length; ++i)
    if (std::memcmp(buffer + i, pattern, patternLength) == 0) return buffer + i;
  return nullptr;
}
