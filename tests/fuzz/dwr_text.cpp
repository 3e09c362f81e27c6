// fuzz-link: dwr
// The text readers of the platform layer on arbitrary bytes: the configuration parse, the tokenizer,
// the UTF-8 and UTF-16 decoders (string and counted forms), and the length-prefixed strings of a stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "dwr/text/dwr_ini.h"
#include "dwr/text/dwr_string.h"
#include "fuzz/bytes_stream.h"
#include "fuzz/fuzz_seeds.h"

namespace {

// A configuration file, text of several encodings, model-file tokens, and counted strings.
void WriteSeeds(const char* folder) {
  // The iterator range keeps embedded zero bytes and adds no terminator to the seed.
  auto text = [&](const char* name, const std::string& s) {
    FuzzWriteSeed(folder, name, std::vector<uint8_t>(s.begin(), s.end()));
  };
  // SizeX appears in two sections, and the last header is never closed. The literal is split after
  // \xE9 because the c of "cran" is a hex digit and would join the escape.
  text("ini", "[OTHER]\r\nSizeX=1\r\n[SCREEN]\r\nSizeX=0x500\r\nSizeY=0A0B0C0D0E0F\r\nName=\"quoted\"\r\n"
              "=novalue\r\nempty=\r\n; a comment\r\n[\xE9" "cran]\nSizeX=-1\n[SCREEN\n");
  // After the valid characters come an overlong form, a surrogate, a value above U+10FFFF, a cut
  // sequence, stray continuation bytes and two bytes UTF-8 never uses. The zero is appended
  // separately, since a literal converted to std::string stops there.
  text("utf8", std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xE2\x82|"
                           "\x80\xBF|\xFE\xFF|") + std::string(1, '\0') + "end");
  text("tokens", "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1.0,0.0,-2.5e3;;\n }\n Mesh _m@1 {\t2;\n"
                 "  0.0; 1.0;\n  \"quoted name\" <3F2504E0-4F89-11D3-9A0C-0305E82C3301>\n}}\n");
  std::vector<uint8_t> counted;
  // Writes the length low byte first, independently of the bytes that follow: put(3, 2, "abc")
  // gives 03 00 61 62 63.
  const auto put = [&](uint32_t length, int width, const std::string& bytes) {
    for (int i = 0; i < width; ++i) counted.push_back(static_cast<uint8_t>(length >> (8 * i)));
    counted.insert(counted.end(), bytes.begin(), bytes.end());
  };
  // Prefix widths alternate 4 and 2 to match the read loop below; the last string claims 9 bytes
  // but has 3.
  put(5, 4, "hello"), put(3, 2, "abc"), put(0, 4, ""), put(0, 2, ""), put(2, 4, "\xC3\xA9"), put(9, 2, "cut");
  FuzzWriteSeed(folder, "counted", counted);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> text(data, data + size);  // exactly sized: no terminator to lean on

  DwrIniFile ini;
  ini.Load("", "SCREEN");
  ini.Parse(text.data(), static_cast<uint32_t>(text.size()));
  (void)ini.GetInt("SizeX", 800);
  uint8_t bytes[8];
  (void)ini.GetBytes("SizeY", bytes, sizeof bytes);

  DwrTokenizer tokenizer;
  tokenizer.SetText(text.data(), static_cast<uint32_t>(text.size()));
  // Ends only if Next keeps advancing, so a stalled tokenizer shows up as a hang.
  while (!tokenizer.AtEnd()) {
    (void)tokenizer.Peek();
    (void)tokenizer.Next();
  }

  const std::string asString(text.begin(), text.end());
  (void)DwrWideToUtf8(DwrUtf8ToWide(asString));
  // UTF-8 needs at least one byte per UTF-16 unit: four bytes make two units.
  std::vector<char16_t> units(text.size() + 1);
  DwrUtf8ToWideChars(units.data(), text.data(), text.size());
  std::vector<char> ansi(text.size() + 1);
  DwrUtf8ToAnsiChars(ansi.data(), text.data(), text.size());
  DwrWideString wide;
  // Writing i + 1 < size avoids wrapping at size 0 and drops an odd last byte. Surrogates may end
  // up unpaired.
  for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  (void)DwrWideToUtf8(wide);

  BytesStream stream(data, size);
  while (stream.Tell() < size) {
    const uint64_t before = stream.Tell();
    (void)stream.ReadString32();
    (void)stream.ReadString16();
    // Without this, a pair of reads that consumes nothing would repeat forever.
    if (stream.Tell() == before) break;
  }
  return 0;
}
