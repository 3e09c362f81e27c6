// Sprites, filters and text: the sprite and filter scene of the renderer's tests (sprites, a grid
// warp, a lookup, the glow filter and the glow post effect) frame after frame on the OpenGL backend
// (the software rasteriser when headless) and on the recording backend; a thousand plain sprites a
// frame on the recording backend; and one line of text laid out, and rebuilt into its texture.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/frame_loop.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/sprite_scene_fixture.h"
#include "dwr/render/text/dwr_text_sprite.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "host/font/font.h"
#include "host/host.h"

namespace {

using benchframes::CreateDevice;
using benchframes::RecordingScope;

void SceneFrames(benchmark::State& state, bool gl) {
  {
    spritescene::Scene s;
    s.Draw();
    const uint64_t frames = benchframes::DrawFrames(state, [&] { s.Draw(); }, gl);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  }
  DwrTheDevice().Release();
}

void BM_SpriteSceneGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, spritescene::kWidth, spritescene::kHeight, [&] { SceneFrames(state, true); });
}
BENCHMARK(BM_SpriteSceneGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpriteSceneRecording(benchmark::State& state) {
  RecordingScope scope;
  if (CreateDevice(spritescene::kWidth, spritescene::kHeight))
    SceneFrames(state, false);
  else
    state.SkipWithError("no device");
}
BENCHMARK(BM_SpriteSceneRecording)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThousandSpritesRecording(benchmark::State& state) {
  RecordingScope scope;
  if (!CreateDevice(800, 600)) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<DwrSprite> sprites(1000);
  for (size_t i = 0; i < sprites.size(); ++i) {
    DwrSprite& s = sprites[i];
    s.SetRect(static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 24, 16, 16)->SetAngle(0.01f * i);
    s.SetBlend(i % 2 ? DWR_BLEND_ADD : DWR_BLEND_DEFAULT);
  }
  for (auto _ : state)
    for (DwrSprite& s : sprites) s.Draw();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sprites.size()));
}
BENCHMARK(BM_ThousandSpritesRecording)->Unit(benchmark::kMicrosecond);

const char kLine[] = "The quick brown fox jumps over the lazy dog";

void BM_TextLayout(benchmark::State& state) {
  std::unique_ptr<host::font::Font> font = host::font::Font::Create(24, kDwrDefaultFontFace);
  if (!font) {
    state.SkipWithError("no face");
    return;
  }
  for (auto _ : state) {
    DwrImage image;
    benchmark::DoNotOptimize(DwrRenderTextImage(*font, kLine, image));
  }
}
BENCHMARK(BM_TextLayout)->Unit(benchmark::kMicrosecond);

// Every rebuild finds its face again, as a change of text, face or size asks for.
void BM_TextRebuild(benchmark::State& state) {
  RecordingScope scope;
  if (!CreateDevice(800, 600)) {
    state.SkipWithError("no device");
    return;
  }
  DwrTextSprite text;
  text.SetText(kLine);
  for (auto _ : state) benchmark::DoNotOptimize(text.Rebuild());
}
BENCHMARK(BM_TextRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
