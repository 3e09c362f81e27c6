// The screens' share of a frame: the HUD's layout (set 33) updated and drawn, and a full message
// window of 512 glyphs stepped and drawn, through the ordering tables into the game lists and onto the
// device, frame after frame on the recording backend and on the OpenGL backend (the software
// rasteriser when headless); and the item screen's panel layout (its two icon rows and sixteen count
// labels in a manager of 434 elements, every call finding its element by set and id) with its sixteen
// labels written through the layout seam, updated and drawn, on the recording backend.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/frame_loop.h"
#include "menu/screen_data.h"
#include "menu/subscreen/ss_item_screen_data.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/render/idtex/idtex.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "world/work_heap.h"

namespace {

using namespace menutest;
using benchframes::CreateDevice;
using benchframes::RecordingScope;

constexpr int kWidth = 640, kHeight = 480;
enum : uint32_t { BUCKET_HUD = 13, BUCKET_MESSAGES = 15 };

// The work heap, the 2D scale of the display, the draw tables and the texture ids with the scene's
// texture sets registered under the tag.
void ScreenSetUp(const Bytes& textures, int tag) {
  worldtest::WorkHeapOnce(32u << 20);
  g_Screen2D.scaleX = g_Screen2D.scaleY = static_cast<float>(kWidth) / 640.0f;
  g_Screen2D.offsetY = 0.0f;
  DrawRegisterInit();
  if (!g_IdTex.Capacity()) g_IdTex.Init("IdTex", IDTEX_CAPACITY);
  g_IdTex.Reset();
  IdTexLoadPack(textures.data(), static_cast<uint32_t>(textures.size()), tag);
}

struct Scene {
  Bytes hudTextures = HudTextures(), hudLayout = HudLayout(), font = LetterFontFile(), bank;
  MesGlyph buffer[MES_BUFFER_GLYPHS];

  Scene() {
    ScreenSetUp(hudTextures, 4);
    LayoutInit(160);
    LayoutLoad(hudLayout.data(), static_cast<uint32_t>(hudLayout.size()), LAYOUT_ALL, 33, BUCKET_HUD, 5, 0);
    FontAttach(32, 32, font.data(), static_cast<uint32_t>(font.size()), FONT_COMMON);
    // Sixteen lines of 32 letters: the window's whole buffer.
    std::vector<uint16_t> text;
    for (int line = 0; line < 16; ++line) {
      for (int c = 0; c < 32; ++c) text.push_back(static_cast<uint16_t>(128 + 33 + (line + c) % 26));
      if (line < 15) text.push_back(3);
    }
    bank = LanguageBank({Message(text)});
    MesBankSet(MES_BANK_SYSTEM, bank.data(), static_cast<uint32_t>(bank.size()), 0);
    MesWindowGet(0)->buffer = buffer;
    MesSetStyle(0, 6);
    MesOpen(0, 0, 20, 0x41 | MES_OPEN_STAY, 0, 0, 0);
    MesStepBuffered();
  }
  ~Scene() {
    MesClose(0);
    MesBankSet(MES_BANK_SYSTEM, nullptr, 0, 0);
    MesWindowGet(0)->buffer = nullptr;
    FontRelease(FONT_COMMON);
    LayoutRelease();
    g_IdTex.Reset();
  }

  void Frame() {
    DrawRegisterReset();
    Sprite2DFrameReset();
    GameNodeListsClear();
    LayoutUpdate();
    LayoutDraw();
    MesStepBuffered();
    MesDrawAll();
    for (uint32_t bucket : {BUCKET_HUD, BUCKET_MESSAGES}) {
      DrawRegisterRun(bucket);
      GameNodeListGet(static_cast<int>(bucket))->Invoke(3);
    }
  }
};

void Frames(benchmark::State& state, bool gl) {
  {
    Scene s;
    s.Frame();
    if (s.buffer + MES_BUFFER_GLYPHS != MesWindowGet(0)->cursor || GameNodeListGet(BUCKET_MESSAGES)->NodeCount(0) != MES_BUFFER_GLYPHS) {
      state.SkipWithError("the window does not draw 512 glyphs");
      return;
    }
    const uint64_t frames = benchframes::DrawFrames(state, [&] { s.Frame(); }, gl);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  }
  DwrTheDevice().Release();
}

void BM_HudAndFullWindowRecording(benchmark::State& state) {
  RecordingScope scope;
  if (CreateDevice(kWidth, kHeight))
    Frames(state, false);
  else
    state.SkipWithError("no device");
}
BENCHMARK(BM_HudAndFullWindowRecording)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HudAndFullWindowGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames(state, true); });
}
BENCHMARK(BM_HudAndFullWindowGl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The item screen's layouts A and B as a pause visit sizes them, loaded as its screen loads them.
struct ItemScreenScene {
  static constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
  static constexpr int kPanels = 21, kFirstLabel = 64, kLabels = 16, kLabelColours = 20;
  Bytes textures = menu_test::ItemScreenTextures(), panels = menu_test::ItemPanels(),
        label = menu_test::CountLabelLayout(), colours = menu_test::LabelColours();

  ItemScreenScene() {
    ScreenSetUp(textures, 9);
    LayoutMgrInit(S, 512);
    LayoutMgrInit(P, 434);
    LayoutMgrLoad(S, colours.data(), static_cast<uint32_t>(colours.size()), LAYOUT_ALL, kLabelColours, 5, 2);
    LayoutMgrLoad(P, panels.data(), static_cast<uint32_t>(panels.size()), LAYOUT_ALL, kPanels, 5, 6);
    for (int k = 0; k < kLabels; ++k)
      LayoutMgrLoad(P, label.data(), static_cast<uint32_t>(label.size()), LAYOUT_ALL, kFirstLabel + k, 5, 5);
  }
  ~ItemScreenScene() {
    LayoutMgrRelease(S);
    LayoutMgrRelease(P);
    g_IdTex.Reset();
  }
  uint32_t Frame(int count) {
    DrawRegisterReset();
    Sprite2DFrameReset();
    GameNodeListsClear();
    const float origin[2] = {0.0f, 0.0f};
    for (int k = 0; k < kLabels; ++k) SsCountLabel(kFirstLabel + k, count + k, origin, SS_LABEL_SKIP_ZEROS);
    LayoutMgrUpdate(S);
    LayoutMgrUpdate(P);
    LayoutMgrDraw(S);
    LayoutMgrDraw(P);
    DrawRegisterRun(5);
    DwrNodeList* list = GameNodeListGet(5);
    list->Invoke(3);
    return static_cast<uint32_t>(list->NodeCount(0));
  }
};

void BM_ItemScreenLabelsAndLayoutsRecording(benchmark::State& state) {
  RecordingScope scope;
  if (!CreateDevice(kWidth, kHeight)) return state.SkipWithError("no device");
  {
    ItemScreenScene s;
    // The sixteen icons, the background and the labels' anchors, digits and backgrounds.
    if (s.Frame(120) < 17 + 16 * 6) {
      state.SkipWithError("the labels do not draw");
    } else {
      int count = 0;
      for (auto _ : state) benchmark::DoNotOptimize(s.Frame(++count % 900));
    }
  }
  DwrTheDevice().Release();
}
BENCHMARK(BM_ItemScreenLabelsAndLayoutsRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
