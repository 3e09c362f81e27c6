// The three layout managers by number: independent instances, numbers outside them taking nothing,
// and the element calls whose meaning the menus' seam gives them (the colour as drawn, a colour that
// stays, a held picture, the turn about z, frames and tracks of a tree, attaching within a manager).
#include "prog/menu/layout/layout_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "menu/menu_env.h"
#include "menu/menu_fixtures.h"
#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/seam/rt_menu_port.h"

namespace menu_layout_layout_mgr_test {

namespace {

using namespace menutest;
constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
constexpr int kSet = 20;

class LayoutManagers : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    LayoutMgrInit(S, 16);
    LayoutMgrInit(P, 16);
  }
  void TearDown() override {
    LayoutMgrRelease(S);
    LayoutMgrRelease(P);
    ScreenTest::TearDown();
    Kept().clear();
  }
  // A loaded layout reads its block where it lies: the test keeps a copy until its end.
  static std::vector<std::unique_ptr<Bytes>>& Kept() {
    static std::vector<std::unique_ptr<Bytes>> blocks;
    return blocks;
  }
  static int Load(int manager, const Bytes& b, int set = kSet) {
    Kept().push_back(std::make_unique<Bytes>(b));
    const Bytes& kept = *Kept().back();
    return LayoutMgrLoad(manager, kept.data(), static_cast<uint32_t>(kept.size()), LAYOUT_ALL, set, 5, 2);
  }
  static LayoutElement* At(int manager, int element, int set = kSet) { return LayoutMgrGet(manager)->Find(element, set); }
};

TEST_F(LayoutManagers, EachNumberIsAnInstanceOfItsOwnAndOthersTakeNothing) {
  EXPECT_EQ(LayoutMgrGet(M), &g_LayoutMain);
  EXPECT_EQ(LayoutMgrGet(S), &g_SsScreenLayout);
  EXPECT_EQ(LayoutMgrGet(P), &g_SsPanelLayout);
  EXPECT_EQ(LayoutMgrGet(MENU_LAYOUTS), nullptr);
  EXPECT_EQ(LayoutMgrGet(-1), nullptr);
  const Bytes block = LayoutBlock(2, {Quad(1, 255, 10, 20, 30, 40)});
  EXPECT_EQ(Load(S, block), 1);
  EXPECT_EQ(Load(P, block), 1);
  EXPECT_TRUE(LayoutMgrIsLoaded(S, kSet));
  EXPECT_FALSE(LayoutMgrIsLoaded(M, kSet));
  LayoutMgrSetPosition(S, kSet, 1, 5, 6);
  float x = 0, y = 0;
  LayoutMgrGetPosition(P, kSet, 1, &x, &y);
  EXPECT_EQ(x, 10.0f);  // the panel layout's copy is its own
  EXPECT_EQ(y, 20.0f);
  LayoutMgrReset(S);
  EXPECT_FALSE(LayoutMgrIsLoaded(S, kSet));
  EXPECT_TRUE(LayoutMgrIsLoaded(P, kSet));
  // A number outside the three loads nothing, marks nothing and answers zeros.
  EXPECT_EQ(Load(MENU_LAYOUTS, block), 0);
  EXPECT_FALSE(LayoutMgrIsLoaded(MENU_LAYOUTS, kSet));
  LayoutMgrSetPosition(MENU_LAYOUTS, kSet, 1, 5, 6);
  LayoutMgrGetPosition(MENU_LAYOUTS, kSet, 1, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_FALSE(LayoutMgrShown(MENU_LAYOUTS, kSet, 1));
  LayoutMgrUpdate(MENU_LAYOUTS);
  LayoutMgrDraw(MENU_LAYOUTS);
  // An instance given no room yet marks the set and makes nothing.
  LayoutMgrRelease(S);
  EXPECT_EQ(Load(S, block), 0);
  EXPECT_TRUE(LayoutMgrIsLoaded(S, kSet));
  EXPECT_TRUE(LayoutIsDummy(At(S, 1)));
}

TEST_F(LayoutManagers, TheColourReadIsTheOneDrawnAndTheColourSetStays) {
  Rec pulsing = Quad(1, 255, 0, 0, 4, 4);
  pulsing.colour[0] = 90, pulsing.colour[3] = 200;
  pulsing.colourTrack = {{0, 40}, {10, 40}};  // alpha 40 over the record's 200
  Rec plain = Quad(2, 255, 0, 0, 4, 4);
  Load(S, LayoutBlock(2, {pulsing, plain}));
  uint8_t rgba[4] = {};
  LayoutMgrGetColour(S, kSet, 1, rgba);
  EXPECT_EQ(rgba[0], 90);
  EXPECT_EQ(rgba[3], 200);  // before the first update: the loaded colour
  LayoutMgrUpdate(S);
  LayoutMgrGetColour(S, kSet, 1, rgba);
  EXPECT_EQ(rgba[3], 40);  // after it: as the track draws it
  const uint8_t grey[4] = {70, 80, 90, 100};
  LayoutMgrSetColour(S, kSet, 2, grey);
  LayoutMgrGetColour(S, kSet, 2, rgba);
  EXPECT_EQ(rgba[2], 90);  // at once
  LayoutMgrUpdate(S);
  LayoutMgrGetColour(S, kSet, 2, rgba);
  EXPECT_EQ(rgba[3], 100);  // and through the updates
  EXPECT_EQ(At(S, 2)->colour[0], 70);
}

TEST_F(LayoutManagers, APictureSetIsHeldAndShownAndATurnIsAboutZ) {
  const Bytes textures = texpack::Block11({{3, SolidPack(8, 8, {0x80FF8040u}, 4)}});
  ASSERT_EQ(IdTexLoadPack(textures.data(), uint32_t(textures.size()), 7), 1);
  Load(P, LayoutBlock(2, {Quad(1, 3, 0, 0, 20, 10)}));
  LayoutMgrShow(P, kSet, 1, 0);
  LayoutMgrSetPicture(P, kSet, 1, 2);
  EXPECT_TRUE(LayoutMgrShown(P, kSet, 1));
  for (int f = 0; f < 3; ++f) LayoutMgrUpdate(P);
  EXPECT_EQ(At(P, 1)->picture, 2);  // the flip-book does not move it
  LayoutMgrSetRotation(P, kSet, 1, 90.0f);
  LayoutMgrUpdate(P);
  const LayoutElement* e = At(P, 1);
  EXPECT_EQ(e->rotation.z, 90.0f);
  EXPECT_EQ(e->rotation.x, 0.0f);
  // The right edge's corner (10, 5) turned a quarter about z.
  Vec4 p;
  const Vec4 corner{e->corners[1].x, e->corners[1].y, 0.0f, 1.0f};
  MtxApplyPoint(&e->world, &corner, &p);
  EXPECT_NEAR(std::fabs(p.x), 5.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(p.y), 10.0f, 1e-4f);
}

TEST_F(LayoutManagers, FramesTracksAndTheAnimatedBitReachTheTree) {
  Rec group;
  group.element = 1, group.link = 1, group.kind = LAYOUT_KIND_GROUP;
  group.pathTime = {{0, 0}, {4, 4}};
  Rec child = Quad(2, 255, 0, 0, 4, 4);
  child.link = 2, child.parent = 1;
  child.scale = {{0, 1}, {6, 1}};
  child.rotationTrack = {{0, 0}, {8, 0}};
  Load(S, LayoutBlock(2, {group, child}));
  EXPECT_EQ(LayoutMgrEndTime(S, kSet, 2), 8);  // the last track present: rotation
  EXPECT_EQ(LayoutMgrEndTime(S, kSet, 1), 4);
  LayoutMgrSetFrame(S, kSet, 1, 3);
  EXPECT_EQ(At(S, 2)->frames[LAYOUT_FRAME_ROTATION], 3);  // descendants too
  EXPECT_EQ(LayoutMgrFrame(S, kSet, 1), 3);
  LayoutMgrSetActive(S, kSet, 1, 0);
  LayoutMgrUpdate(S);
  EXPECT_EQ(At(S, 2)->frames[LAYOUT_FRAME_SCALE], 3);  // neither moves
  LayoutMgrSetActive(S, kSet, 1, 1);
  LayoutMgrSetReverse(S, kSet, 2, 0xFF);
  EXPECT_EQ(At(S, 2)->reverseBits, LAYOUT_LOOP_ALL);  // the four track bits only
  LayoutMgrUpdate(S);
  EXPECT_EQ(At(S, 2)->frames[LAYOUT_FRAME_SCALE], 2);
  LayoutMgrSetTracks(S, kSet, 2, LAYOUT_LOOP_SCALE | 0x30);
  EXPECT_EQ(LayoutMgrTracks(S, kSet, 2), LAYOUT_LOOP_SCALE);
  for (int f = 0; f < 2; ++f) LayoutMgrUpdate(S);
  EXPECT_EQ(At(S, 2)->frames[LAYOUT_FRAME_SCALE], 6);  // looped round to its end
  EXPECT_EQ(LayoutMgrEnded(S, kSet, 2) & LAYOUT_ENDED_ROTATION, LAYOUT_ENDED_ROTATION);  // back at 0, not looped
}

TEST_F(LayoutManagers, AttachingJoinsElementsOfOneManagerAndHiddenSetsDrawNothing) {
  const Bytes textures = texpack::Block11({{3, SolidPack(8, 8, {0x80FF8040u})}});
  ASSERT_EQ(IdTexLoadPack(textures.data(), uint32_t(textures.size()), 7), 1);
  Rec frame = Quad(1, 3, 100, 0, 8, 8);
  frame.kind = LAYOUT_KIND_GROUP;
  Load(P, LayoutBlock(2, {frame}), 21);
  Load(P, LayoutBlock(2, {Quad(0, 3, 0, 0, 8, 8)}), 64);
  Load(S, LayoutBlock(2, {Quad(0, 3, 0, 0, 8, 8)}), 65);
  LayoutMgrAttach(P, 64, 0, 21, 1);
  LayoutMgrAttach(P, 65, 0, 21, 1);  // set 65 lives in the screen layout: nothing to attach
  EXPECT_EQ(At(P, 0, 64)->parent, At(P, 1, 21));
  EXPECT_EQ(At(P, 1, 21)->firstChild, At(P, 0, 64));
  EXPECT_EQ(At(S, 0, 65)->parent, nullptr);
  LayoutMgrUpdate(P);
  EXPECT_EQ(At(P, 0, 64)->world.at(3, 0), 100.0f);  // under the group's matrix
  auto drawn = [] {
    NextFrame();
    LayoutMgrDraw(P);
    return Sprites(RunBucket(5)).size();
  };
  EXPECT_EQ(drawn(), 1u);
  LayoutMgrSetHidden(P, 64, 0);
  EXPECT_EQ(drawn(), 0u);
  LayoutMgrSetHidden(P, 64, 1);
  LayoutMgrShow(P, 64, 0, 0);
  EXPECT_EQ(drawn(), 0u);
  LayoutMgrUnload(P, LAYOUT_ALL, 21);  // the attached label goes with its frame
  EXPECT_TRUE(LayoutIsDummy(At(P, 0, 64)));
}

}  // namespace

}  // namespace menu_layout_layout_mgr_test
