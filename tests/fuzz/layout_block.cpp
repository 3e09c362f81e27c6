// Fuzz target for the layout blocks: [filter byte] then the block. A block is loaded into two sets
// (every record, then the filtered ones in mode 0 and, for version 2, their children), taken or refused
// whole; what it made runs 30 frames of updates and draws and is unloaded.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/screen_fuzz.h"
#include "menu/screen_data.h"
#include "prog/menu/layout/layout.h"

namespace {

using namespace menutest;

void WriteSeeds(const char* folder) {
  Rec moving = Quad(1, 2, 10, 20, 64, 32);
  moving.curve = {{{0, 0, 0}}, {{40, 10, 0}}, {{80, 0, 0}}, {{120, -20, 0}}};
  moving.pathTime = {{0, 0}, {20, 3, 0.1f, 0.1f}};
  moving.scale = {{0, 1}, {15, 2}};
  moving.colourTrack = {{0, 0}, {10, 255}};
  moving.rotationTrack = {{0, 0}, {30, 360}};
  moving.loop = LAYOUT_LOOP_ALL;
  moving.axis = 2;
  Rec group;
  group.element = 2, group.link = 2, group.kind = LAYOUT_KIND_GROUP;
  Rec child = Quad(3, 3, 0, 0, 16, 16);
  child.link = 3, child.parent = 2, child.reverse = LAYOUT_LOOP_SCALE, child.scale = {{0, 0.5f}, {5, 1}};
  Rec warp = Quad(4, 17, 0, 0, 100, 100);
  warp.drawMode = LAYOUT_DRAW_WARP_SHIFTED, warp.subMode = 8, warp.link = 4, warp.parent = 2;
  const std::vector<std::vector<uint8_t>> blocks = {
      LayoutBlock(2, {moving, group, child, warp}), LayoutBlock(1, {moving, group, child}), MenuLayout({0, 1, 2}),
      LogoLayout(), HudLayout()};
  for (size_t n = 0; n < blocks.size(); ++n) FuzzWriteSelectedSeed(folder, static_cast<int>(n), 3, blocks[n]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in;
  if (!screenfuzz::Take(data, size, &in)) return 0;
  static bool init = [] {
    LayoutInit(160);
    return true;
  }();
  (void)init;
  LayoutReset();
  LayoutLoad(in.data(), in.size(), LAYOUT_ALL, 40, 0, 0, 0);
  LayoutLoad(in.data(), in.size(), in.selector, 41, 13, 5, 0);
  LayoutAttachChild(LayoutFind(in.selector, 41), LayoutFind(1, 40));
  for (int f = 0; f < 30; ++f) {
    LayoutUpdate();
    LayoutDraw();
    screenfuzz::Frame({0, 13});
  }
  LayoutUnload(LAYOUT_ALL, LAYOUT_ALL);
  return 0;
}
