// Text and path work of the platform layer: the UTF-8 and code-page conversions, the tokenizer over a
// model-sized text, the configuration parse and the start's configuration read, and the resolution of game paths against a data tree
// (spelled as stored, and in another letter case, which needs directory scans).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dwr/entry/dwr_main.h"
#include "dwr/files/dwr_path.h"
#include "dwr/files/dwr_wide.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/text/dwr_ini.h"
#include "dwr/text/dwr_string.h"

namespace {

std::string MixedText(size_t bytes) {
  const std::string piece = "Node spine_1 {\n  Matrix { 1.0, 0.0, 0.0; }\n} caf\xC3\xA9 \xE3\x81\x82 ";
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

void BM_Utf8ToWide(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DwrUtf8ToWide(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToWide)->Arg(64)->Arg(64 << 10);

void BM_WideToUtf8(benchmark::State& state) {
  const DwrWideString text = DwrUtf8ToWide(MixedText(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(DwrWideToUtf8(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_WideToUtf8)->Arg(64)->Arg(64 << 10);

void BM_Utf8ToAnsi(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DwrUtf8ToAnsi(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToAnsi)->Arg(64)->Arg(4 << 10);

void BM_TokenizeDefault(benchmark::State& state) {
  const std::string text = MixedText(256 << 10);
  for (auto _ : state) {
    DwrTokenizer tokenizer;
    tokenizer.SetText(text.data(), static_cast<uint32_t>(text.size()));
    size_t tokens = 0;
    while (!tokenizer.AtEnd()) {
      benchmark::DoNotOptimize(tokenizer.Next());
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeDefault);

void BM_IniParse(benchmark::State& state) {
  std::string text = "[KEYBOARD]\r\n";
  for (int i = 0; i < 26; ++i) text += "Action" + std::to_string(i) + "=DIK_A\r\n";
  text += "[SCREEN]\r\nSizeX=1280\r\nSizeY=720\r\nMode=1\r\nType=1\r\n[PAD]\r\n";
  for (int i = 0; i < 26; ++i) text += "Action" + std::to_string(i) + "=BUTTON1\r\n";
  DwrIniFile ini;
  ini.Load("", "SCREEN");
  for (auto _ : state) {
    ini.Parse(text.data(), static_cast<uint32_t>(text.size()));
    benchmark::DoNotOptimize(ini.GetInt("SizeX", 800));
  }
}
BENCHMARK(BM_IniParse);

// "SetupTool.ini" with a 10 MB line in its key section, read as the start reads it: once for the
// screen settings and every key binding, against the reference of one file read per key.
class LongLineConfig {
 public:
  LongLineConfig() {
    char pattern[] = "/tmp/dwr_bench_XXXXXX";
    root_ = mkdtemp(pattern);
    path_ = root_ + "/SetupTool.ini";
    std::ofstream out(path_, std::ios::binary);
    out << "[SCREEN]\r\nSizeX=1280\r\nSizeY=720\r\n[KEYBOARD]\r\nForward=DIK_W\r\nNote=" << std::string(10 << 20, 'x')
        << "\r\n[PAD]\r\nAction=1\r\n";
  }
  ~LongLineConfig() { std::filesystem::remove_all(root_); }
  const std::string& Path() const { return path_; }

 private:
  std::string root_, path_;
};

void BM_ConfigReadOnce(benchmark::State& state) {
  LongLineConfig config;
  DwrKeyConfig keys;
  for (auto _ : state) {
    std::string text;
    DwrReadScreenConfig(config.Path(), &text);
    benchmark::DoNotOptimize(keys.LoadText(text));
  }
}
BENCHMARK(BM_ConfigReadOnce)->Unit(benchmark::kMillisecond);

void BM_ConfigReadPerKey(benchmark::State& state) {
  LongLineConfig config;
  for (auto _ : state) {
    DwrReadScreenConfig(config.Path());
    for (int i = 0; i < 32; ++i)
      benchmark::DoNotOptimize(DwrApiGetPrivateProfileString(i < 16 ? "KEYBOARD" : "PAD", "Action", "Error",
                                                             config.Path()));
  }
  state.SetLabel("reference: a file read per key");
}
BENCHMARK(BM_ConfigReadPerKey)->Unit(benchmark::kMillisecond);

// A data tree like the game's: 8 stage folders of 64 room files each, beside 200 other entries.
class DataTree {
 public:
  DataTree() {
    char pattern[] = "/tmp/dwr_bench_XXXXXX";
    root_ = mkdtemp(pattern);
    for (int i = 0; i < 200; ++i) std::ofstream(root_ + "/other" + std::to_string(i) + ".dat") << "x";
    for (int s = 0; s < 8; ++s) {
      const std::string stage = root_ + "/Data/St" + std::to_string(s);
      std::filesystem::create_directories(stage);
      for (int r = 0; r < 64; ++r) std::ofstream(stage + "/r" + std::to_string(s * 100 + r) + ".dat") << "x";
    }
    DwrSetBaseDirectory(root_);
  }
  ~DataTree() { std::filesystem::remove_all(root_); }

 private:
  std::string root_;
};

void BM_HostPath(benchmark::State& state) {
  DataTree tree;
  const std::string path = state.range(0) ? "DATA\\st3\\R310.DAT" : "Data\\St3\\r310.dat";
  for (auto _ : state) benchmark::DoNotOptimize(DwrHostPath(path));
  state.SetLabel(state.range(0) ? "other letter case" : "as stored");
}
BENCHMARK(BM_HostPath)->Arg(0)->Arg(1);

}  // namespace
