// fuzz-link: dwr
// The RIFF WAVE reader on arbitrary bytes: the whole-file walk (last chunks count) and the stream
// walk (first chunks), each answer checked against the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dwr/sound/dwr_memory_stream.h"
#include "dwr/sound/dwr_wav.h"
#include "fuzz/fuzz_seeds.h"

namespace {

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string Chunk(const char* id, const std::string& data) {
  std::string s(id, 4);
  Put32(s, static_cast<uint32_t>(data.size()));
  return s + data;
}

std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string f;
  Put16(f, 1);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, static_cast<uint16_t>(channels * bits / 8));
  Put16(f, bits);
  return f;
}

std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  Put32(s, static_cast<uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

void Check(bool ok, const DwrWavInfo& info, const std::string& error, size_t size) {
  if (!ok) {
    if (error.empty()) std::abort();
    return;
  }
  if (info.dataOffset > size || info.dataSize > size - info.dataOffset) std::abort();
  if (info.dataSize == 0 || info.dataSize % info.format.blockAlign != 0) std::abort();
  if (!DwrWavFormatPlayable(info.format)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (!folder) return 0;
  std::string extensible = Fmt(2, 44100, 16);
  extensible[0] = '\xFE', extensible[1] = '\xFF';
  Put16(extensible, 22);
  extensible += std::string(22, '\0');
  std::string floats = Fmt(1, 44100, 32);
  floats[0] = 3;
  const std::string seeds[] = {
      // Playable layouts, with other chunks around them and a later pair that the whole-file walk takes.
      Riff(Chunk("fmt ", Fmt(2, 44100, 16)) + Chunk("data", std::string(64, '\1'))),
      Riff(Chunk("LIST", "INFOabcd") + Chunk("fmt ", Fmt(1, 22050, 8)) + Chunk("data", std::string(33, '\x80')) +
           Chunk("fmt ", Fmt(1, 8000, 16))),
      Riff(Chunk("data", std::string(8, '\0')) + Chunk("fmt ", Fmt(2, 48000, 16) + "xx")),
      Riff(Chunk("fmt ", Fmt(1, 11025, 16)) + Chunk("fact", std::string(4, '\2')) +
           Chunk("data", std::string(40, '\3'))),
      // An odd-sized chunk before the data, with and without its pad byte.
      Riff(Chunk("fmt ", Fmt(1, 8000, 8)) + Chunk("note", "abc") + std::string(1, '\0') +
           Chunk("data", std::string(16, '\4'))),
      Riff(Chunk("fmt ", Fmt(1, 8000, 8)) + Chunk("note", "abc") + Chunk("data", std::string(16, '\4'))),
      // Data cut short by the file, and a RIFF size past the file.
      Riff(Chunk("fmt ", Fmt(2, 32000, 16)) + Chunk("data", std::string(64, '\5'))).substr(0, 60),
      // Layouts that are refused: extensible, float, 24 bits, 3 channels, a rate out of range, a short
      // format chunk, no sample data.
      Riff(Chunk("fmt ", extensible) + Chunk("data", std::string(16, '\6'))),
      Riff(Chunk("fmt ", floats) + Chunk("data", std::string(16, '\6'))),
      Riff(Chunk("fmt ", Fmt(2, 44100, 24)) + Chunk("data", std::string(18, '\6'))),
      Riff(Chunk("fmt ", Fmt(3, 44100, 16)) + Chunk("data", std::string(18, '\6'))),
      Riff(Chunk("fmt ", Fmt(1, 50, 8)) + Chunk("data", std::string(18, '\6'))),
      Riff(Chunk("fmt ", Fmt(1, 8000, 8).substr(0, 14)) + Chunk("data", std::string(18, '\6'))),
      Riff(Chunk("fmt ", Fmt(2, 8000, 16)) + Chunk("data", std::string(3, '\6'))),
  };
  int n = 0;
  for (const std::string& s : seeds) FuzzWriteSeed(folder, n++, s.data(), s.size());
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that any read past the file is caught.
  std::vector<uint8_t> file(data, data + size);
  DwrWavInfo info;
  std::string error;
  Check(DwrWavParse(file.data(), file.size(), &info, &error), info, error, size);
  DwrMemoryStream stream;
  stream.Attach(file.data(), static_cast<uint32_t>(file.size()));
  error.clear();
  info = DwrWavInfo{};
  Check(DwrWavParseStream(stream, &info, &error), info, error, size);
  if (stream.Tell() != 0) std::abort();
  return 0;
}
