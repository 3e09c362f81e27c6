// The screen-layout manager: loading versions 1 and 2 against their length, the trees, the tracks,
// the flip-books and the draw walk and callback, on the recording device.
#include "prog/menu/layout/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "menu/menu_env.h"
#include "menu/menu_fixtures.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/seam/rt_menu_port.h"

namespace menu_layout_layout_test {

namespace {

using namespace menutest;

// The tests here build records, pack them into a block, load it into the main layout instance and
// step it with LayoutUpdate. Results are read in two ways: straight from element fields through
// LayoutFind, or as the sprites and grids that LayoutDraw registers and RunBucket(0) turns into
// list nodes. The fixture's two vectors own the bytes behind loaded layouts and textures. They are
// destroyed after the base TearDown has released the layout and reset the texture table, so
// pointers into them stay good for a whole test.
class Layout : public ScreenTest {
 protected:
  // The manager keeps pointers into a loaded block (its tracks), so the fixture keeps the block.
  int Load(const Bytes& b, int set, int filter = LAYOUT_ALL, int mode = 0) {
    // The copy is stored before the load and its own data is passed on, so a test may hand in a
    // temporary block.
    blocks_.push_back(b);
    // The first 0 after the set is the ordering table, which is why the drawing tests run bucket
    // 0.
    return LayoutLoad(blocks_.back().data(), static_cast<uint32_t>(b.size()), filter, set, 0, 0, mode);
  }
  // Texture set `set` of n solid 8 x 8 pictures (with an animation record of `frames` when given).
  void Register(uint8_t set, int n = 1, uint16_t frames = 0) {
    // With frames at 0 the second list is empty and the pack carries no animation record.
    textures_.push_back(texpack::Block11({{set, SolidPack(8, 8, {0x80FF8040u}, n)}},
                                         frames ? std::vector<uint16_t>{frames} : std::vector<uint16_t>{}));
    // A failed ASSERT leaves only this helper; the calling test carries on without its textures.
    ASSERT_EQ(IdTexLoadPack(textures_.back().data(), uint32_t(textures_.back().size()), 7), 1);
  }
  std::vector<Bytes> textures_;
  std::vector<Bytes> blocks_;  // every block loaded, kept while the layouts point into it
};

TEST(KeyTrack, HermiteBetweenKeysZeroOutside) {
  const Bytes b = [] {
    Bytes t;
    AppendTrack(t, {{0, 10, 4, 0}, {10, 30, 0, -2}, {20, 30}});
    return t;
  }();
  // The track begins with a word holding its key count. The 4 skips that word to reach the first
  // key, and the count is given as 3 by hand.
  const LayoutTrack track{b.data() + 4, 3};
  // At t 5, halfway between the keys at 0 and 10, the values give 5 + 15 and the tangents give 10
  // x (0.5 + 0.25) = 7.5, so 27.5. The 4 is the third number of the earlier key and the -2 the
  // fourth number of the later one: each pair uses the tangents facing each other.
  struct Case {
    float t, value;
  } cases[] = {
      {0, 10}, {10, 30}, {20, 30},                                        // at the keys
      {5, 10 * 0.5f + 30 * 0.5f + 10 * (0.125f * 4 + (0.125f - 0.25f) * -2)},  // Hermite with both tangents
      {-1, 0}, {21, 0},                                                    // outside every pair
  };
  for (const Case& c : cases) EXPECT_NEAR(KeyTrackEval(track, c.t), c.value, 1e-4f) << "t " << c.t;
  EXPECT_EQ(KeyTrackLength(track), 20.0f);
  EXPECT_EQ(KeyTrackEval(LayoutTrack{b.data() + 4, 1}, 0.0f), 0.0f);  // one key: no pair
}

TEST_F(Layout, VersionsOneAndTwoLoadTheirRecordsAndLinkChildrenInTheirLoad) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    // Each version starts with no elements, so the live count below belongs to one pass.
    g_LayoutMain.Reset();
    Rec root;
    root.element = 10, root.link = 1, root.kind = LAYOUT_KIND_GROUP, root.flags = 0xF0;
    Rec child = Quad(11, 3, 5, 6, 20, 10);
    // A record names its parent by link number, not by element number: parent 1 is the root's
    // link, although the root is element 10.
    child.link = 2, child.parent = 1, child.userA = 9, child.blend = 4, child.rotation[2] = 30;
    child.colour2[0] = 77;
    const Bytes block = LayoutBlock(version, {root, child});
    EXPECT_EQ(Load(block, 40), 2);
    EXPECT_EQ(Load(block, 41), 2);  // a second, independent tree
    LayoutElement* r = LayoutFind(10, 40);
    LayoutElement* c = LayoutFind(11, 40);
    ASSERT_FALSE(LayoutIsDummy(c));
    // 0xF0 without its top bit is 0x70, and the load adds 0x0D, which makes 0x7D.
    EXPECT_EQ(r->flags, 0x7D);  // the record's bits but the top one, the load bits, the loading bit gone
    EXPECT_EQ(c->parent, r);
    EXPECT_EQ(r->firstChild, c);
    // Both sets hold a record with link 1; each child must find the one from its own load.
    EXPECT_EQ(LayoutFind(11, 41)->parent, LayoutFind(10, 41));
    EXPECT_EQ(c->blend, 4);
    EXPECT_EQ(c->baseRotation.z, 30.0f);
    EXPECT_EQ(c->baseRotation.w, version == 1 ? 1.0f : 0.0f);
    EXPECT_EQ(c->colour2[0], version == 1 ? 0 : 77);
    EXPECT_EQ(c->textureRect[1], 1.0f);
    EXPECT_EQ(g_LayoutMain.UserAMax(), 9);
    // Two records in each of two sets.
    EXPECT_EQ(g_LayoutMain.LiveCount(), 4u);
  }
  // Another version loads nothing but marks the set.
  EXPECT_EQ(Load(LayoutBlock(3, {Quad(1, 3, 0, 0, 1, 1)}), 50), 0);
  // The loaded mark does not prove that elements exist, so the lookup after it must still give the
  // dummy.
  EXPECT_TRUE(LayoutIsLoaded(50));
  EXPECT_TRUE(LayoutIsDummy(LayoutFind(1, 50)));
}

TEST_F(Layout, AChildLinksOnlyInsideItsOwnLoadAndASelfParentStaysUnlinked) {
  Rec parent;
  parent.element = 1, parent.link = 5, parent.kind = LAYOUT_KIND_GROUP;
  Load(LayoutBlock(2, {parent}), 40);
  Rec orphan = Quad(2, 3, 0, 0, 1, 1);
  orphan.link = 6, orphan.parent = 5;  // link 5 exists, but in an earlier load
  Rec self = Quad(3, 3, 0, 0, 1, 1);
  self.link = 7, self.parent = 7;
  EXPECT_EQ(Load(LayoutBlock(2, {orphan, self}), 41), 2);
  for (int e : {2, 3}) {
    LayoutElement* x = LayoutFind(e, 41);
    EXPECT_EQ(x->parent, nullptr);
    EXPECT_EQ(x->firstChild, nullptr);
    EXPECT_EQ(x->nextSibling, nullptr);
  }
  EXPECT_EQ(g_LayoutMain.FirstRoot(), LayoutFind(1, 40));
  // An element whose parent is not found is not promoted to a root either: the root chain holds
  // element 1 alone, though three elements are live.
  EXPECT_EQ(g_LayoutMain.FirstRoot()->nextSibling, nullptr);
  LayoutUpdate();  // ends: no element is its own child
}

TEST_F(Layout, BlocksThatLeaveTheirLengthAreRefusedWhole) {
  Rec r = Quad(1, 3, 0, 0, 4, 4);
  r.scale = {{0, 1}, {10, 2}};
  const Bytes good = LayoutBlock(2, {r});
  // Byte offset, within the block, of the first record's scale track word: past the header, then
  // to the record's track words, four bytes for each slot.
  const uint32_t scaleWord = LAYOUT_HEADER_SIZE + kLayoutFormV2.tracks + 4 * LAYOUT_TRACK_SCALE;
  struct Case {
    const char* what;
    Bytes block;
    uint32_t length;
  };
  Bytes keysOut = good, trackOut = good, curveOut = good;
  // The word at scaleWord is itself an offset from the start of the block, so this write lands on
  // the track's key count and makes the keys run past the end.
  Put32(keysOut, DwrLoadLE32(good.data() + scaleWord), 1000);  // 1,000 keys
  // An offset equal to the block's size points just past its last byte.
  Put32(trackOut, scaleWord, uint32_t(good.size()));
  // Slot 0 of the track words is the path curve. It now starts four bytes before the end, which
  // leaves room for a single word.
  Put32(curveOut, LAYOUT_HEADER_SIZE + kLayoutFormV2.tracks, uint32_t(good.size()) - 4);
  const Case cases[] = {
      {"shorter than the header", good, 12},
      {"1 records of 160 bytes", good, LAYOUT_HEADER_SIZE + 100},
      {"the scale track", keysOut, uint32_t(keysOut.size())},
      {"the scale track", trackOut, uint32_t(trackOut.size())},
      {"the path curve", curveOut, uint32_t(curveOut.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_LayoutMain.Reset();
    // Called directly, not through Load, because the first two cases pass a length shorter than
    // the bytes they hold.
    EXPECT_EQ(LayoutLoad(c.block.data(), c.length, LAYOUT_ALL, 40, 0, 0, 0), 0);
    EXPECT_EQ(g_LayoutMain.LiveCount(), 0u);
    EXPECT_NE(std::strstr(RoomBlockLastError(), "layout block: set 40"), nullptr) << RoomBlockLastError();
    EXPECT_NE(std::strstr(RoomBlockLastError(), c.what), nullptr) << RoomBlockLastError();
  }
  // The unedited block with its full length loads, so the refusals above come from the edits and
  // the short lengths.
  EXPECT_EQ(Load(good, 40), 1);
  // The form without a length takes nothing.
  LayoutLoad(good.data(), LAYOUT_ALL, 42, 0, 0, 0);
  EXPECT_TRUE(LayoutIsDummy(LayoutFind(1, 42)));
}

TEST_F(Layout, AMissIsTheDummyZeroedAgainEveryTime) {
  LayoutElement* d = LayoutFind(9, 9);
  ASSERT_TRUE(LayoutIsDummy(d));
  // A miss gives a writable element, not null, so callers can write without a check. What they
  // write must not show up in the next miss, even under another element and set.
  d->flags = LAYOUT_DRAWN;
  d->basePosition.x = 50;
  LayoutElementPosSet(9, 9, 70, 80);
  EXPECT_EQ(LayoutFind(3, 3)->basePosition.x, 0.0f);
  EXPECT_EQ(LayoutFind(3, 3)->flags, 0);
  EXPECT_FALSE(LayoutElementShown(9, 9));
  LayoutAttachChild(LayoutFind(9, 9), LayoutFind(8, 8));  // dummies are never linked
  EXPECT_EQ(LayoutFind(9, 9)->firstChild, nullptr);
}

TEST_F(Layout, TracksStopOrWrapAndRunBackByTheirBits) {
  Rec once = Quad(1, 255, 0, 0, 10, 10);
  once.scale = {{0, 1}, {3, 2}};
  Rec looped = once;
  looped.element = 2, looped.link = 2, looped.loop = LAYOUT_LOOP_SCALE;
  Rec back = once;
  back.element = 3, back.link = 3, back.reverse = LAYOUT_LOOP_SCALE;
  Rec faded = Quad(4, 255, 0, 0, 10, 10);
  faded.colourTrack = {{0, 0}, {2, 255}};
  Load(LayoutBlock(2, {once, looped, back, faded}), 40);
  // The reversed track starts at frame 2, since from 0 it would have no way to run.
  LayoutFrameSet(40, 3, 2);
  std::vector<int> frames[3];
  for (int f = 0; f < 5; ++f) {
    LayoutUpdate();
    for (int e = 1; e <= 3; ++e) frames[e - 1].push_back(LayoutFind(e, 40)->frames[LAYOUT_FRAME_SCALE]);
  }
  // The last key is at 3. The plain track stops there, the looped one goes to 0 on reaching it so
  // that 3 is not seen, and the reversed one runs 2, 1, 0 and stays.
  EXPECT_EQ(frames[0], (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_EQ(frames[1], (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_EQ(frames[2], (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(LayoutFind(1, 40)->endedBits & LAYOUT_ENDED_SCALE, LAYOUT_ENDED_SCALE);
  EXPECT_EQ(LayoutFind(2, 40)->endedBits, 0);
  EXPECT_EQ(LayoutFind(3, 40)->endedBits, LAYOUT_ENDED_SCALE);
  EXPECT_EQ(LayoutFind(4, 40)->endedBits, LAYOUT_ENDED_COLOUR);  // both low bits
  EXPECT_EQ(LayoutFind(4, 40)->currentColour[3], 255.0f);        // alpha from the track
  // The half width of 5 times the final scale of 2.
  EXPECT_EQ(LayoutFind(1, 40)->corners[1].x, 10.0f);             // scaled by 2 at its end
}

TEST_F(Layout, CornersFollowTheAnchorModes) {
  // For a 4 x 2 quad with y pointing up, anchor 0 centres it: corner 0 is (-2, 1) and corner 2 is
  // (2, -1). Anchors 1 and 2 hang it below the origin, to the right and to the left; 3 and 4 stand
  // it above, to the left and to the right. In those last two, corner 0 lies lower than corner 2.
  struct Case {
    uint8_t anchor;
    float x0, y0, x2, y2;
  } cases[] = {{0, -2, 1, 2, -1}, {1, 0, 0, 4, -2}, {2, -4, 0, 0, -2}, {3, -4, 0, 0, 2}, {4, 0, 0, 4, 2}};
  for (const Case& c : cases) {
    g_LayoutMain.Reset();
    Rec r = Quad(1, 255, 0, 0, 4, 2);
    r.anchor = c.anchor;
    Load(LayoutBlock(2, {r}), 40);
    LayoutUpdate();
    const LayoutElement* e = LayoutFind(1, 40);
    EXPECT_EQ(e->corners[0].x, c.x0) << int(c.anchor);
    EXPECT_EQ(e->corners[0].y, c.y0) << int(c.anchor);
    EXPECT_EQ(e->corners[2].x, c.x2) << int(c.anchor);
    EXPECT_EQ(e->corners[2].y, c.y2) << int(c.anchor);
  }
}

TEST_F(Layout, ChildrenTakeTheirParentsColourAndAGroupsMatrix) {
  Rec group;
  group.element = 1, group.link = 1, group.kind = LAYOUT_KIND_GROUP;
  group.position[0] = 100, group.colour[0] = 128;
  Rec inGroup = Quad(2, 255, 10, 0, 4, 4);
  inGroup.link = 2, inGroup.parent = 1, inGroup.colour[0] = 200;
  Rec quad = Quad(3, 255, 50, 0, 4, 4);
  Rec underQuad = Quad(4, 255, 7, 0, 4, 4);
  underQuad.link = 4, underQuad.parent = 3;
  Load(LayoutBlock(2, {group, inGroup, quad, underQuad}), 40);
  LayoutUpdate();
  const LayoutElement* e = LayoutFind(2, 40);
  // The product is cut to a whole number: 25600 / 255 gives 100, not 100.39.
  EXPECT_EQ(e->currentColour[0], float(128 * 200 / 255));
  EXPECT_EQ(e->world.at(3, 0), 110.0f);                 // under a group: the group's matrix too
  EXPECT_EQ(LayoutFind(4, 40)->world.at(3, 0), 7.0f);  // under a quad: its own alone
}

TEST_F(Layout, HiddenSetsAnimateButDrawNothingAndOnlyDrawnGroupsWalkTheirChildren) {
  Register(3);
  Rec group;
  group.element = 1, group.link = 1, group.kind = LAYOUT_KIND_GROUP;
  Rec inGroup = Quad(2, 3, 0, 0, 4, 4);
  inGroup.link = 2, inGroup.parent = 1;
  Rec quad = Quad(3, 3, 0, 0, 4, 4);
  Rec underQuad = Quad(4, 3, 0, 0, 4, 4);
  underQuad.link = 4, underQuad.parent = 3;
  Rec placeholder = Quad(5, 3, 0, 0, 4, 4);
  placeholder.kind = LAYOUT_KIND_HIDDEN;
  // The scale stays at 1 throughout; the track is there only to give the quad a frame number that
  // the hidden-set check can watch.
  quad.scale = {{0, 1}, {100, 1}};
  Load(LayoutBlock(2, {group, inGroup, quad, underQuad, placeholder}), 40);
  auto frame = [&] {
    NextFrame();
    LayoutUpdate();
    LayoutDraw();
    return Sprites(RunBucket(0)).size();
  };
  EXPECT_EQ(frame(), 2u);  // the group's child and the quad; not the quad's child nor the placeholder
  LayoutSetHidden(40, 0);
  EXPECT_EQ(frame(), 0u);
  // Two updates have run, one of them while the set was hidden.
  EXPECT_EQ(LayoutFind(3, 40)->frames[LAYOUT_FRAME_SCALE], 2);  // still animating
  LayoutSetHidden(40, 1);
  LayoutElementShow(40, 1, 0);
  EXPECT_EQ(frame(), 1u);  // the group without its drawn bit hides its child
  g_SystemWork->stopFlags = 0x2000;
  // Before the stop flag the quad still gave one sprite, so this zero is the flag's doing.
  EXPECT_EQ(frame(), 0u);
}

TEST_F(Layout, FlipBooksWrapAtTheAnimationRecordAndAResetTakesTheDrawnBit) {
  // The two counts differ on purpose: wrapping after picture 2 shows that the animation record
  // sets the length, not the number of pictures.
  Register(3, 4, 3);  // four pictures, a three-frame flip-book
  Load(LayoutBlock(2, {Quad(1, 3, 0, 0, 4, 4)}), 40);
  std::vector<int> pictures;
  for (int f = 0; f < 5; ++f) {
    LayoutUpdate();
    pictures.push_back(LayoutFind(1, 40)->picture);
  }
  // The first update shows picture 0 and does not step past it.
  EXPECT_EQ(pictures, (std::vector<int>{0, 1, 2, 0, 1}));
  LayoutElementImageFrameSet(40, 1, 3);  // held against the flip-book
  LayoutUpdate();
  EXPECT_EQ(LayoutFind(1, 40)->picture, 3);
  // With its textures gone, the next update takes the element's drawn bit away.
  IdTexReset();
  LayoutUpdate();
  EXPECT_FALSE(LayoutElementShown(40, 1));
  Register(3);
  LayoutUpdate();
  EXPECT_FALSE(LayoutElementShown(40, 1));  // the screen gives it back, not the set
}

TEST_F(Layout, AQuadIsOneSpriteOfItsProjectedCornersWithTheInsetRectangle) {
  Register(3);
  Rec r = Quad(1, 3, 100, 50, 40, 20);
  r.colour[0] = 10, r.colour[1] = 20, r.colour[2] = 30, r.colour[3] = 200;
  r.rotation[2] = 90;
  r.blend = 2;
  Load(LayoutBlock(2, {r}), 40);
  LayoutUpdate();
  LayoutDraw();
  const std::vector<DwrSprite*> sprites = Sprites(RunBucket(0));
  ASSERT_EQ(sprites.size(), 1u);
  DwrTransformedVertex v[4];
  sprites[0]->ScreenVertices(v);
  // Turned 90 degrees about z: corner 0 (-20, 10) goes to (-10, -20) around (100, 50).
  EXPECT_NEAR(v[DWR_SPRITE_TOP_LEFT].x + 0.5f, 100 - 10 + 320, 1e-3f);
  // Layout coordinates have their origin at the middle of the 640 x 480 screen with y up. The
  // turned corner lies at (90, 30), so it comes out at x 320 + 90 = 410 and y 240 - 30 = 210, less
  // the half pixel added back here.
  EXPECT_NEAR(v[DWR_SPRITE_TOP_LEFT].y + 0.5f, 240 - (50 - 20), 1e-3f);
  EXPECT_NEAR(v[DWR_SPRITE_BOTTOM_RIGHT].x + 0.5f, 100 + 10 + 320, 1e-3f);
  // The rectangle is drawn in by a fraction of a texel: 0.4 of 8 gives u 0.05 on the left, and 0.2
  // of 8 gives v 0.975 at the bottom.
  EXPECT_NEAR(v[DWR_SPRITE_TOP_LEFT].u, 0.4f / 8, 1e-6f);
  EXPECT_NEAR(v[DWR_SPRITE_BOTTOM_RIGHT].v, 1 - 0.2f / 8, 1e-6f);
  // Packed as alpha, red, green, blue: 200, 10, 20, 30 are C8, 0A, 14, 1E.
  EXPECT_EQ(v[0].diffuse, 0xC80A141Eu);
  EXPECT_EQ(sprites[0]->GetBlend(), DWR_BLEND_ADD);
}

TEST_F(Layout, TransparentQuadsCostNoSpriteAndTheListHoldsOneThousandTwentyFour) {
  Register(3);
  Rec clear = Quad(1, 3, 0, 0, 4, 4);
  clear.colour[3] = 0;
  Load(LayoutBlock(2, {clear, Quad(2, 3, 0, 0, 4, 4)}), 40);
  LayoutUpdate();
  // Uses up all but one of the 1,024 places, so the two quads cannot both have a sprite.
  for (int i = 0; i < 1023; ++i) ASSERT_NE(Sprite2DNext(), nullptr);
  LayoutDraw();
  const size_t before = GameNodeListGet(0)->NodeCount(0);
  RunBucket(0);
  EXPECT_EQ(GameNodeListGet(0)->NodeCount(0), before + 1);  // the 1,024th: the opaque one
  EXPECT_EQ(Sprite2DNext(), nullptr);
}

TEST_F(Layout, WarpGridsRippleSetSeventeenFromTheLayoutFrame) {
  Register(17);
  Rec r = Quad(1, 17, 0, 0, 100, 100);
  r.drawMode = LAYOUT_DRAW_WARP_SHIFTED;
  r.colour[3] = 150;
  r.subMode = 32;
  r.position[2] = -3000;
  Load(LayoutBlock(2, {r}), 40);
  LayoutUpdate();
  LayoutDraw();
  // The ripple depends on the frame counter, so the expected value takes it after the update and
  // draw that made the grid.
  const float frame = static_cast<float>(g_LayoutMain.FrameCounter());
  const std::vector<DwrNode*> nodes = RunBucket(0);
  ASSERT_EQ(nodes.size(), 1u);
  auto* g = dynamic_cast<DwrGridSprite*>(nodes[0]);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Columns(), 11);
  const float a = 150.0f / 3000.0f * 2.0f * 0.15686275f;
  // Of columns 0 to 10, 5 is the middle one. This point carries only the constant shift, a to one
  // side and -a in y, with no ripple added.
  EXPECT_FLOAT_EQ(g->GridPoint(5, 5)[0], a);
  EXPECT_FLOAT_EQ(g->GridPoint(5, 5)[1], -a);
  // Column 7 (k 2, k' 1), row 2 (factor 4): sin(45 x 1.3 x F + 30 + 180 degrees) x 4a / 3 / 12.
  const float expected = -a + std::sin((45.0f * 1.3f * frame + 30 + 180) * 0.017453292f) * 4 * a / 3 / 12;
  EXPECT_NEAR(g->GridPoint(7, 2)[1], expected, 1e-6f);
  EXPECT_FLOAT_EQ(g->GridPoint(7, 2)[0], a);
  // Alpha of 1 or less, or the second-set flag, draws no grid.
  LayoutFind(1, 40)->colour[3] = 1;
  // Empties the lists first, or the grid of the earlier frame would still be counted.
  NextFrame();
  LayoutUpdate();
  LayoutDraw();
  EXPECT_TRUE(RunBucket(0).empty());
}

TEST_F(Layout, UnloadFreesDescendantsOfEverySetAndAttachRefusesACycle) {
  Rec group;
  group.element = 1, group.link = 1, group.kind = LAYOUT_KIND_GROUP;
  Load(LayoutBlock(2, {group}), 33);
  Rec frame = group;
  frame.element = 0, frame.link = 1;
  Rec inner = Quad(2, 255, 0, 0, 1, 1);
  inner.link = 2, inner.parent = 1;
  Load(LayoutBlock(2, {frame, inner}), 52);
  LayoutAttachChild(52, 0, 33, 1);
  EXPECT_EQ(LayoutFind(0, 52)->parent, LayoutFind(1, 33));
  LayoutAttachChild(33, 1, 52, 2);  // under its own descendant: refused
  EXPECT_EQ(LayoutFind(1, 33)->parent, nullptr);
  EXPECT_EQ(g_LayoutMain.FirstRoot(), LayoutFind(1, 33));
  // Once attached, set 52's tree has left the root chain, and the refused call has not put it
  // back.
  EXPECT_EQ(g_LayoutMain.FirstRoot()->nextSibling, nullptr);
  LayoutUnload(LAYOUT_ALL, 33);
  EXPECT_FALSE(LayoutIsLoaded(33));
  // Only set 33 was named, so set 52 keeps its loaded mark even though its elements have been
  // freed.
  EXPECT_TRUE(LayoutIsLoaded(52));
  EXPECT_EQ(g_LayoutMain.LiveCount(), 0u);  // set 52's tree went with its parent
  EXPECT_EQ(g_LayoutMain.FirstRoot(), nullptr);
}

TEST_F(Layout, AFilteredVersionTwoLoadTakesTheElementWithItsChildren) {
  Rec a = Quad(7, 255, 0, 0, 1, 1);
  a.link = 1;
  Rec child = Quad(8, 255, 0, 0, 1, 1);
  child.link = 2, child.parent = 1;
  Rec grandchild = Quad(9, 255, 0, 0, 1, 1);
  grandchild.link = 3, grandchild.parent = 2;
  Rec loop = Quad(10, 255, 0, 0, 1, 1);  // names its own link: never its own child
  loop.link = 4, loop.parent = 4;
  Rec other = Quad(11, 255, 0, 0, 1, 1);
  other.link = 5;
  const Bytes block = LayoutBlock(2, {a, child, grandchild, loop, other});
  // The filter picks element 7 and then follows the links: 8 names link 1 and 9 names link 2,
  // which makes three.
  EXPECT_EQ(Load(block, 40, 7), 3);
  EXPECT_EQ(LayoutFind(9, 40)->parent, LayoutFind(8, 40));
  EXPECT_TRUE(LayoutIsDummy(LayoutFind(11, 40)));
  EXPECT_EQ(Load(block, 41, 10), 1);
  // The three from set 40 and the single one from set 41; the record naming its own link was taken
  // once.
  EXPECT_EQ(g_LayoutMain.LiveCount(), 4u);
}

TEST_F(Layout, AFittedPathMovesTheElementFromItsFirstPoint) {
  Rec r = Quad(1, 255, 10, 20, 4, 4);
  r.curve = {{{0, 0, 0}}, {{30, 0, 0}}, {{60, 0, 0}}};
  // The path's value is a position along the curve's points: 2 at time 4 is the third point, 60
  // from the first.
  r.pathTime = {{0, 0}, {4, 2}};
  Load(LayoutBlock(2, {r}), 40);
  ASSERT_NE(LayoutFind(1, 40)->pathCurve, nullptr);
  LayoutUpdate();
  EXPECT_FLOAT_EQ(LayoutFind(1, 40)->position.x, 10.0f);
  // The first update read the path at time 0, so reaching time 4 takes four more.
  for (int f = 0; f < 4; ++f) LayoutUpdate();
  EXPECT_NEAR(LayoutFind(1, 40)->position.x, 70.0f, 1e-3f);  // the last point, 60 on
  // Track 0 is the path. Without it the element goes back to its record's position.
  LayoutElementTrackDrop(40, 1, 0);
  LayoutUpdate();
  EXPECT_FLOAT_EQ(LayoutFind(1, 40)->position.x, 10.0f);
}

}  // namespace

}  // namespace menu_layout_layout_test
