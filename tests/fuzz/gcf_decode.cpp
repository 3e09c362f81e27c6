// fuzz-link: kbn
// Fuzz target for the GCF block decoder.
//
// The first input byte picks a mode:
//   0  the rest is one block, decoded into an output of a capacity taken from the second byte;
//   1  the rest is a run of blocks, decoded one after another through a source, then skipped;
//   2  the rest is [model word u32][flip count u8][flips: offset u16, xor u8]... [plain bytes]: the plain
//      bytes are coded with the word and must decode exactly; then the flips damage the block, which must
//      decode or fail cleanly.
// With GCF_FUZZ_SEEDS=<folder> in the environment, start-up writes a few seed inputs there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kbn/kbn_endian.h"
#include "kbn/kbn_gcf.h"

namespace {

KbnGcfCodec& Codec() {
  static KbnGcfCodec* codec = [] {
    auto* c = new KbnGcfCodec();
    if (c->InitCodec() != 1) std::abort();
    return c;
  }();
  return *codec;
}

// A buffer of exactly n bytes on the heap, so that any write past n is caught.
std::unique_ptr<uint8_t[]> Exact(size_t n) { return std::unique_ptr<uint8_t[]>(new uint8_t[n == 0 ? 1 : n]); }

void DecodeOne(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint32_t capacity = data[0] == 255 ? kGcfMaxBlockLength : data[0] * 4096u + (data[0] & 7);
  auto out = Exact(capacity);
  try {
    size_t used = 0;
    const uint32_t n = Codec().DecodeBlock(out.get(), capacity, data + 1, size - 1, &used);
    if (n > capacity || used > size - 1) std::abort();
  } catch (const KbnException&) {
  }
}

void DecodeRun(const uint8_t* data, size_t size) {
  auto out = Exact(kGcfMaxBlockLength);
  KbnGcfMemorySource source(data, size);
  try {
    for (int i = 0; i < 16; ++i) {
      if (Codec().DecodeBlockInto(out.get(), kGcfMaxBlockLength, source) == 0) break;
    }
  } catch (const KbnException&) {
  }
  KbnGcfMemorySource skipper(data, size);
  try {
    for (int i = 0; i < 16; ++i) Codec().SkipBlock(skipper);
  } catch (const KbnException&) {
  }
}

void CodeAndDamage(const uint8_t* data, size_t size) {
  if (size < 5) return;
  const uint32_t word = KbnLoadU32(data);
  size_t at = 4;
  const size_t flips = data[at++];
  const uint8_t* flip = data + at;
  const size_t flip_bytes = std::min(flips * 3, size - at);
  at += flip_bytes;
  const uint32_t len = static_cast<uint32_t>(size - at);
  std::vector<uint8_t> block(GcfCompressBound(len));
  const uint32_t coded = Codec().CompressBlockWithModel(block.data(), data + at, len, word);
  if (coded > block.size()) std::abort();
  block.resize(coded);
  auto out = Exact(len);
  if (Codec().DecodeBlock(out.get(), len, block.data(), block.size()) != len) std::abort();
  if (len != 0 && std::memcmp(out.get(), data + at, len) != 0) std::abort();
  for (size_t i = 0; i + 3 <= flip_bytes; i += 3) {
    const size_t pos = (flip[i] | flip[i + 1] << 8) % block.size();
    block[pos] ^= flip[i + 2];
  }
  try {
    Codec().DecodeBlock(out.get(), len, block.data(), block.size());
  } catch (const KbnException&) {
  }
}

void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void WriteSeeds(const std::string& folder) {
  std::string text;
  const char* words[] = {"the ", "door ", "is ", "locked ", "key ", "room ", "save ", "point\n"};
  for (uint32_t i = 0, x = 1; text.size() < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    text += words[(x >> 16) % 8];
  }
  const std::vector<uint8_t> plain(text.begin(), text.end());
  const uint32_t models[] = {kGcfModelFixed, 0x301030, 0x201030, 0x203050, 0x202040, 0x11225634};
  int k = 0;
  std::vector<uint8_t> run;
  for (uint32_t word : models) {
    std::vector<uint8_t> block(GcfCompressBound(static_cast<uint32_t>(plain.size())));
    block.resize(Codec().CompressBlockWithModel(block.data(), plain.data(), static_cast<uint32_t>(plain.size()),
                                                word));
    std::vector<uint8_t> one{255};
    one.insert(one.end(), block.begin(), block.end());
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), one.begin(), one.end());
    WriteSeed(folder, "block" + std::to_string(k++), seed);
    run.insert(run.end(), block.begin(), block.end());
  }
  run.insert(run.begin(), 1);
  WriteSeed(folder, "run", run);
  std::vector<uint8_t> coded{2, 0x00, 0x56, 0x00, 0x11, 0};
  coded.insert(coded.end(), plain.begin(), plain.begin() + 1500);
  WriteSeed(folder, "code", coded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Codec();
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: DecodeOne(data + 1, size - 1); break;
    case 1: DecodeRun(data + 1, size - 1); break;
    default: CodeAndDamage(data + 1, size - 1); break;
  }
  return 0;
}
