// The audio stand-in's mixer: 32 playing voices mixed into one second of 44,100 Hz stereo output.
// The time per iteration is the CPU time one second of sound costs; "realtime" is how many seconds
// of sound one second of CPU mixes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/audio/audio_device.h"

namespace {

constexpr int kVoices = 32;
constexpr uint32_t kBlock = 1024;

struct Mix {
  std::shared_ptr<host::AudioDevice> device;
  std::vector<std::shared_ptr<host::AudioBuffer>> voices;
};

Mix Make(bool resample) {
  host::AudioDevice::SelectOutput(host::AudioDevice::Output::kRecording);
  Mix m;
  m.device = host::AudioDevice::Open();
  host::AudioDevice::SelectOutput(host::AudioDevice::Output::kSdl);
  const uint32_t rates[] = {22050, 32000, 44100, 48000};
  for (int v = 0; v < kVoices; ++v) {
    const uint16_t channels = v % 2 ? 2 : 1;
    host::BufferDesc desc;
    desc.flags = host::kBufferCtrlFrequency | host::kBufferCtrlPan | host::kBufferCtrlVolume;
    desc.format.formatTag = 1;
    desc.format.channels = channels;
    desc.format.samplesPerSec = 44100;
    desc.format.bitsPerSample = 16;
    desc.format.blockAlign = static_cast<uint16_t>(2 * channels);
    desc.format.avgBytesPerSec = 44100u * desc.format.blockAlign;
    desc.bytes = 30000u * desc.format.blockAlign;  // shorter than a second: every voice loops
    std::shared_ptr<host::AudioBuffer> b;
    m.device->CreateBuffer(desc, &b);
    void* p = nullptr;
    uint32_t n = 0;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, true);
    auto* s = static_cast<int16_t*>(p);
    for (uint32_t i = 0; i < n / 2; ++i) s[i] = static_cast<int16_t>((i * (37 + v)) % 2000 - 1000);
    b->Unlock();
    b->SetVolume(-100 * (v % 8));
    b->SetPan(-3000 + 200 * v);
    if (resample) b->SetFrequency(rates[v % 4] + static_cast<uint32_t>(v));
    b->Play(true);
    m.voices.push_back(b);
  }
  return m;
}

void MixOneSecond(benchmark::State& state, bool resample) {
  Mix m = Make(resample);
  std::vector<int16_t> out(2 * kBlock);
  for (auto _ : state) {
    for (uint32_t done = 0; done < host::kOutputRate; done += kBlock) m.device->Mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Mix32VoicesOneSecond(benchmark::State& state) { MixOneSecond(state, false); }
void BM_Mix32VoicesOneSecondResampled(benchmark::State& state) { MixOneSecond(state, true); }
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32VoicesOneSecondResampled)->Unit(benchmark::kMillisecond);

}  // namespace
