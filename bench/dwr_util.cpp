// Developer utilities of the platform layer: the tweak panel's per-frame refresh when it is off (what
// every frame pays) and when it is on with rows, the XML node list written and parsed at full size,
// and item-ID lists made from paths and back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "dwr/shell/dwr_shell.h"
#include "dwr/text/dwr_xml.h"
#include "dwr/tweak/dwr_tweak.h"

namespace {

void BM_TweakRefreshOff(benchmark::State& state) {
  DwrTweakPanelReset();
  DwrTweakPanelEnable(false);
  static int32_t values[16];
  for (int32_t& v : values) DwrTweakPanelAdd("v", &v, nullptr, nullptr, 16, DWR_TWEAK_INT);
  for (auto _ : state) DwrTweakPanelRefresh();
  DwrTweakPanelReset();
}
BENCHMARK(BM_TweakRefreshOff);

void BM_TweakRefreshOnModel(benchmark::State& state) {
  DwrTweakPanelReset();
  DwrTweakPanelEnable(true);  // no GL window here: the rows are refreshed, nothing is drawn
  static float values[16];
  for (float& v : values) DwrTweakPanelAdd("v", &v, nullptr, nullptr, 64, DWR_TWEAK_FLOAT);
  for (auto _ : state) {
    values[0] += 0.001f;
    DwrTweakPanelRefresh();
  }
  DwrTweakPanelReset();
  DwrTweakPanelEnable(false);
}
BENCHMARK(BM_TweakRefreshOnModel);

std::unique_ptr<XmlNodeRecordBlock> FullBlock() {
  auto table = std::make_unique<XmlNodeTable>();
  std::memset(table.get(), 0, sizeof *table);
  for (uint32_t i = 0; i < XML_NODE_ENTRIES; ++i) table->entries[i] = {1, i, int32_t(i), -int32_t(i), 1000, 2000};
  auto block = std::make_unique<XmlNodeRecordBlock>();
  XmlNodeRecordsFromTable(*block, *table);
  return block;
}

void BM_XmlFormat(benchmark::State& state) {
  const auto block = FullBlock();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = XmlNodeListFormat(*block);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_XmlFormat);

void BM_XmlParse(benchmark::State& state) {
  const std::string text = XmlNodeListFormat(*FullBlock());
  auto block = std::make_unique<XmlNodeRecordBlock>();
  for (auto _ : state) benchmark::DoNotOptimize(XmlNodeListParse(*block, text, "bench.xml"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParse);

void BM_ItemIdListRoundTrip(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DwrItemIdListGetPath(DwrItemIdListFromPath("/usr/share")));
}
BENCHMARK(BM_ItemIdListRoundTrip);

}  // namespace
