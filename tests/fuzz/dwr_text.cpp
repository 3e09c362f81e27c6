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
  while (!tokenizer.AtEnd()) {
    (void)tokenizer.Peek();
    (void)tokenizer.Next();
  }

  const std::string asString(text.begin(), text.end());
  (void)DwrWideToUtf8(DwrUtf8ToWide(asString));
  std::vector<char16_t> units(text.size() + 1);
  DwrUtf8ToWideChars(units.data(), text.data(), text.size());
  std::vector<char> ansi(text.size() + 1);
  DwrUtf8ToAnsiChars(ansi.data(), text.data(), text.size());
  DwrWideString wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  (void)DwrWideToUtf8(wide);

  BytesStream stream(data, size);
  while (stream.Tell() < size) {
    const uint64_t before = stream.Tell();
    (void)stream.ReadString32();
    (void)stream.ReadString16();
    if (stream.Tell() == before) break;
  }
  return 0;
}
