// GCF block codec on text-like, binary-like and run-heavy inputs: compression and decompression
// throughput (of the plain bytes) and the ratio coded / plain. It codes 1 MiB blocks independently, as
// the archive layer does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kbn/kbn_gcf.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kInputSize = 4u << 20;

// Script-like text: words of a skewed vocabulary with punctuation and line breaks.
Bytes MakeText() {
  // The order matters: a word's place in this table sets how often it is picked, so the first
  // entries dominate the text.
  static const char* const kWords[] = {
      "the",    "door", "is",     "locked", "you",   "need",  "a",      "key",  "to",     "open",   "it",
      "room",   "enemy", "shoot", "item",   "case",  "save",  "point",  "we",   "must",   "hurry",  "partner",
      "stay",   "close", "knife", "ammo",   "map",   "north", "hall",   "stage", "chapter", "village", "castle",
      "island", "what",  "was",   "that",   "sound", "there", "behind", "look", "out",    "over",   "here"};
  constexpr int kCount = sizeof(kWords) / sizeof(kWords[0]);
  // The fixed seed repeats the same random sequence in each run, so throughput and ratio can be
  // compared between runs.
  std::mt19937 rng(1);
  std::geometric_distribution<int> pick(0.09);
  Bytes b;
  // One turn of the loop adds at most 21 bytes (a 12-byte id, a 7-letter word, a full stop and a
  // line break), so the 32 spare bytes rule out a reallocation.
  b.reserve(kInputSize + 32);
  int on_line = 0;
  while (b.size() < kInputSize) {
    if (on_line == 0 && rng() % 4 == 0) {
      const std::string id = "MSG_" + std::to_string(rng() % 5000) + " = \"";
      b.insert(b.end(), id.begin(), id.end());
    }
    // The distribution has no upper bound, so the remainder folds large draws back into the 44
    // words: a draw of 44 gives word 0 again.
    const char* w = kWords[pick(rng) % kCount];
    b.insert(b.end(), w, w + std::strlen(w));
    ++on_line;
    // A line gets at least seven words, then ends after each further word with a chance of one in
    // five.
    if (on_line > 6 && rng() % 5 == 0) {
      b.push_back('.');
      b.push_back('\n');
      on_line = 0;
    } else {
      b.push_back(rng() % 9 == 0 ? ',' : ' ');
    }
  }
  b.resize(kInputSize);
  return b;
}

// Game-data-like binary: records of small-range floats, 16-bit indices and padding.
Bytes MakeBinary() {
  std::mt19937 rng(2);
  std::normal_distribution<float> wobble(0.0f, 0.05f);
  Bytes b;
  b.reserve(kInputSize + 64);
  float x = 0.0f;
  uint16_t index = 0;
  while (b.size() < kInputSize) {
    // Each record takes 32 bytes: 24 of floats, 6 of indices and 2 of zero padding. The input size
    // is a multiple of 32, so the last record is whole.
    const float rec[6] = {x, x * 0.5f + wobble(rng), 1.0f, wobble(rng), 0.0f, 1.0f};
    x += 0.125f;
    // The step of 0.125 is exact in binary, so x runs through the same 513 values, 0 to 64
    // inclusive, on every pass.
    if (x > 64.0f) x = 0.0f;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
    b.insert(b.end(), p, p + sizeof rec);
    for (int k = 0; k < 3; ++k) {
      // The index climbs by 0 to 2 and wraps at 65536 through the cast; its low byte is stored
      // first.
      index = static_cast<uint16_t>(index + rng() % 3);
      b.push_back(static_cast<uint8_t>(index));
      b.push_back(static_cast<uint8_t>(index >> 8));
    }
    b.insert(b.end(), 2, 0);
  }
  b.resize(kInputSize);
  return b;
}

// Runs of few values, as in masks and cleared tables.
Bytes MakeRuns() {
  // A run is 1 to 200 bytes of a value from 0 to 7. Neighbouring runs can draw the same value and
  // so merge into a longer one.
  std::mt19937 rng(3);
  Bytes b;
  while (b.size() < kInputSize) b.insert(b.end(), 1 + rng() % 200, static_cast<uint8_t>(rng() % 8));
  b.resize(kInputSize);
  return b;
}

// Noise gives the codec nothing to shorten and so shows its cost and ratio at the unfavourable
// end.
Bytes MakeRandom() {
  std::mt19937 rng(4);
  Bytes b(kInputSize);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

struct Input {
  const char* name;
  Bytes data;
};

// Built on the first call and not changed afterwards: the registered benchmarks keep pointers to
// these elements, which a growing vector would invalidate.
const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = {
      {"text", MakeText()}, {"binary", MakeBinary()}, {"runs", MakeRuns()}, {"random", MakeRandom()}};
  return inputs;
}

// One codec serves all the benchmarks, so its set-up stays out of the per-block cost. It is not
// deleted and lives until the process ends.
KbnGcfCodec& Codec() {
  static KbnGcfCodec* codec = [] {
    auto* c = new KbnGcfCodec();
    c->InitCodec();
    return c;
  }();
  return *codec;
}

// Writes the coded blocks end to end with no table of their positions, so they can only be read
// back in order from the start.
Bytes GcfCompress(const Bytes& in) {
  Bytes out;
  out.reserve(in.size() + in.size() / kGcfMaxBlockLength * 8 + 8);
  Bytes block(GcfCompressBound(kGcfMaxBlockLength));
  for (size_t at = 0; at < in.size(); at += kGcfMaxBlockLength) {
    // The last block takes whatever is left, which may be less than a full block.
    const uint32_t len = static_cast<uint32_t>(std::min<size_t>(kGcfMaxBlockLength, in.size() - at));
    const uint32_t n = Codec().CompressBlock(block.data(), in.data() + at, len);
    out.insert(out.end(), block.begin(), block.begin() + n);
  }
  return out;
}

// The coded bytes carry no total that this function reads, so the caller must pass the exact plain
// size. The one source object is kept across the loop so that each call goes on where the previous
// block ended.
Bytes GcfDecompress(const Bytes& in, size_t size) {
  Bytes out(size);
  KbnGcfMemorySource source(in.data(), in.size());
  size_t at = 0;
  while (at < size) at += Codec().DecodeBlockInto(out.data() + at, kGcfMaxBlockLength, source);
  return out;
}

struct Codecs {
  const char* name;
  Bytes (*compress)(const Bytes&);
  Bytes (*decompress)(const Bytes&, size_t);
};

// A row added here is registered for every input in both directions, with its name as the last
// part of the benchmark's name.
const Codecs kCodecs[] = {{"gcf", GcfCompress, GcfDecompress}};

void Compress(benchmark::State& state, const Codecs* codec, const Input* input) {
  Bytes coded;
  for (auto _ : state) {
    coded = codec->compress(input->data);
    benchmark::DoNotOptimize(coded.data());
  }
  // Plain bytes are counted here as in Decompress, so the two throughputs compare directly
  // whatever the ratio is.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input->data.size()));
  state.counters["ratio"] = static_cast<double>(coded.size()) / static_cast<double>(input->data.size());
}

void Decompress(benchmark::State& state, const Codecs* codec, const Input* input) {
  // Coding happens once, ahead of the timed loop, so only decoding is measured.
  const Bytes coded = codec->compress(input->data);
  Bytes plain;
  for (auto _ : state) {
    plain = codec->decompress(coded, input->data.size());
    benchmark::DoNotOptimize(plain.data());
  }
  // The comparison stays outside the timing and covers the output of the last round.
  if (plain != input->data) state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input->data.size()));
  state.counters["ratio"] = static_cast<double>(coded.size()) / static_cast<double>(input->data.size());
}

// The initialiser runs during static initialisation, so the benchmarks exist before main looks for
// them. It also generates all four inputs at that point, even if a filter later selects none of
// them. Names come out as "compress/text/gcf".
[[maybe_unused]] const bool kRegistered = [] {
  for (const Input& input : Inputs()) {
    for (const Codecs& codec : kCodecs) {
      benchmark::RegisterBenchmark((std::string("compress/") + input.name + "/" + codec.name).c_str(), Compress,
                                   &codec, &input)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((std::string("decompress/") + input.name + "/" + codec.name).c_str(),
                                   Decompress, &codec, &input)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
