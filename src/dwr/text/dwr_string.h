// Text of the platform layer: UTF-8 byte strings, converted at the system boundary to UTF-16 or to the
// ANSI code page; formatting, replacement, hexadecimal text, a growable byte buffer and the
// double-NUL-terminated string lists that shell-style calls take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using DwrWideString = std::u16string;

// --- Conversions -------------------------------------------------------------------------------------
// The string forms read their input up to its first NUL. Malformed UTF-8 is decoded without
// validation (continuation bytes taken as they are); a sequence cut short by the end of the input ends
// the decoding, so nothing past the input is ever read.

DwrWideString DwrUtf8ToWide(const std::string& text);
// Empty when a high surrogate is not followed by a low one; a lone low surrogate is written as 3 bytes.
std::string DwrWideToUtf8(const DwrWideString& text);
// One code unit at a time into the ANSI code page (at most 2 bytes each); 4-byte sequences have no form
// here. Characters the code page lacks become '?'. Empty when a unit needs more than 2 bytes.
std::string DwrUtf8ToAnsi(const std::string& text);
// A byte, or failing that a double-byte character, at a time; empty when neither decodes.
std::string DwrAnsiToUtf8(const std::string& text);
DwrWideString DwrAnsiToWide(const std::string& text);
std::string DwrWideToAnsi(const DwrWideString& text);

// Counted forms for NUL-separated lists: exactly `length` input bytes, NUL bytes included, no
// terminator added. The output must hold `length` units (bytes); the number written is returned.
size_t DwrUtf8ToWideChars(char16_t* out, const char* in, size_t length);
// A character the code page lacks, or one that needs more than 2 bytes, is written as one '?'.
size_t DwrUtf8ToAnsiChars(char* out, const char* in, size_t length);

// The ANSI code page, by its iconv name; "CP1252" unless set. False (and unchanged) when iconv does
// not know the name.
bool DwrSetAnsiCodePage(const std::string& name);
std::string DwrGetAnsiCodePage();

// --- System queries ----------------------------------------------------------------------------------
// Whether the system takes Unicode text. Here it always does, as UTF-8 straight to the POSIX calls.
bool DwrQueryIsNT();
// Cached DwrQueryIsNT; the first call also loads the wide-call table.
bool DwrIsNT();
inline bool DwrUseWideApi() { return DwrIsNT(); }
uint64_t DwrGetTotalPhysicalMemory();

// --- Text operations ---------------------------------------------------------------------------------
// printf-style; empty when the text is empty, fails to format or exceeds 1,048,576 characters.
std::string DwrStringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
template <typename... Args>
std::string DwrStringFormatS(const std::string& format, Args... args) {
  return DwrStringFormat(format.c_str(), args...);
}
// Inserted text is not searched again. An empty pattern leaves the text unchanged.
std::string DwrStringReplaceAll(const std::string& text, const std::string& pattern,
                                const std::string& replacement);
std::string DwrHexEncode(const void* bytes, size_t count);
std::string DwrHexEncodeString(const std::string& bytes);
// Byte i from characters 2i (high half) and 2i + 1; stops at the first NUL in either position.
// Characters other than hexadecimal digits count as 0. Returns the number of bytes written.
size_t DwrHexDecode(void* out, size_t count, const char* hex);
std::string DwrHexDecodeString(const std::string& hex);
std::vector<std::string> DwrSplitCommandLine(const std::string& line);

// ASCII letter case, the only case file and game names are compared under (other bytes unchanged).
constexpr char DwrAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool DwrAsciiEqualsIgnoreCase(std::string_view a, std::string_view b);

// --- Buffers -----------------------------------------------------------------------------------------
// A heap block with its size; copies copy the bytes.
struct DwrByteBuffer {
  uint64_t size = 0;
  uint8_t* data = nullptr;

  DwrByteBuffer() = default;
  explicit DwrByteBuffer(uint64_t bytes);
  DwrByteBuffer(const DwrByteBuffer& other);
  DwrByteBuffer(DwrByteBuffer&& other) noexcept;
  DwrByteBuffer& operator=(const DwrByteBuffer& other);
  DwrByteBuffer& operator=(DwrByteBuffer&& other) noexcept;
  ~DwrByteBuffer();

  // Keeps the first min(old, new) bytes; new bytes are zero.
  void Resize(uint64_t bytes);
};
static_assert(sizeof(DwrByteBuffer) == 16);

// One owned array block; DwrFreeAndNull releases it early.
struct DwrScopedBuffer {
  uint8_t* data = nullptr;
  explicit DwrScopedBuffer(size_t bytes) : data(new uint8_t[bytes]()) {}
  DwrScopedBuffer(const DwrScopedBuffer&) = delete;
  DwrScopedBuffer& operator=(const DwrScopedBuffer&) = delete;
  ~DwrScopedBuffer() { delete[] data; }
};
void DwrFreeAndNull(uint8_t** pointer);

// The index of the first (last) occurrence of a character in a zero-terminated string, or -1; the
// character 0 finds the terminator.
int DwrStrFindChar(const char* text, char c);
int DwrStrFindLastChar(const char* text, char c);
// The first occurrence of the pattern inside the buffer, or null (at once when it is longer).
const uint8_t* DwrMemFind(const uint8_t* buffer, size_t length, const uint8_t* pattern, size_t patternLength);

// The strings one after another, each with a NUL after it, then one more NUL.
void DwrMakeMultiString(DwrByteBuffer& out, const std::vector<std::string>& list);
void DwrMakeMultiStringW(DwrByteBuffer& out, const std::vector<std::string>& list);
void DwrMakeMultiStringA(DwrByteBuffer& out, const std::vector<std::string>& list);
