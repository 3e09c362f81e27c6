#include "prog/runtime/draw/model_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "runtime/draw_fixtures.h"

namespace {

TEST(ModelVolume, RadiusByType) {
  struct Case {
    uint8_t type;
    Vec4 size;
    float radius;
  } cases[] = {{0, {3, 4, 12, 0}, 7}, {1, {3, 4, 12, 0}, 3}, {2, {3, 4, 12, 0}, 13}, {3, {5, 4, 12, 0}, 5},
               {6, {3, 4, 12, 0}, 13}};
  for (const Case& c : cases) {
    ModelVolume v{};
    const Vec4 centre{1, 2, 3, 0};
    v.slots[1] = &v;
    EXPECT_EQ(ModelVolumeSet(&v, c.type, 0, &centre, &c.size, 9), 1);
    EXPECT_FLOAT_EQ(v.radius, c.radius) << int{c.type};
    EXPECT_EQ(v.index, -1);
    EXPECT_EQ(ModelVolumeCount(&v), 0);
  }
  ModelVolume v{};
  v.inverse.m[0] = 5.0f;
  v.radius = 3.0f;
  v.part = 2;
  ModelVolumeClear(&v);
  EXPECT_EQ(v.radius, 0.0f);
  EXPECT_EQ(v.part, 0);
  EXPECT_EQ(v.inverse.m[0], 5.0f);  // the matrix is not part of the clear
}

TEST(ModelVolume, UpdateAndCentreFollowTheModelOrItsPart) {
  ModelFrame model{};
  model.position = Vec4{100, 0, 0, 1};
  model.rotation = Vec4{0, 1.5707964f, 0, 0};  // a quarter turn about y: +z goes to +x
  model.scale = Vec4{2, 2, 2, 0};
  MtxEulerXYZ(&model.matrix, &model.rotation);
  ModelFrame part{};
  part.position = Vec4{0, 50, 0, 1};
  MtxUnit(&part.matrix);
  const ModelFrame* parts[] = {&part};

  ModelVolume v{};
  const Vec4 centre{0, 0, 10, 0}, size{1, 1, 1, 0};
  ModelVolumeSet(&v, 2, 0, &centre, &size, 0);
  ModelVolumeUpdate(&v, &model, parts, 1);
  // The volume's world centre (scaled, turned, moved) is (120, 0, 0); the inverse takes it home.
  const Vec4 world{120, 0, 0, 1};
  Vec4 local;
  MtxApplyPoint(&v.inverse, &world, &local);
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.z, 0, 1e-3f);

  Vec4 out;
  EXPECT_EQ(ModelVolumeCentreWorld(&v, &model, parts, 1, &out), &model);
  EXPECT_NEAR(out.x, 110, 1e-3f);  // the centre is not scaled here
  EXPECT_EQ(out.w, 1.0f);

  v.part = 1;
  ModelVolumeUpdate(&v, &model, parts, 1);
  const Vec4 atPart{20, 50, 0, 1};
  MtxApplyPoint(&v.inverse, &atPart, &local);
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  EXPECT_EQ(ModelVolumeCentreWorld(&v, &model, parts, 1, &out), &part);
  EXPECT_NEAR(out.z, 10, 1e-3f);

  // A part the model does not have: the matrix stays, the centre falls back to the model.
  const Mtx44 before = v.inverse;
  v.part = 3;
  ModelVolumeUpdate(&v, &model, parts, 1);
  EXPECT_EQ(std::memcmp(&before, &v.inverse, sizeof before), 0);
  EXPECT_EQ(ModelVolumeCentreWorld(&v, &model, parts, 1, &out), &model);
}

// ---- Area shading -------------------------------------------------------------------------------

struct SarArea {
  uint8_t player, other, partner;
  int8_t target;
  float x0, x1;
};

std::vector<uint8_t> SarBlock(const std::vector<SarArea>& areas) {
  std::vector<uint8_t> b(SAR_HEADER_SIZE + SAR_ENTRY_SIZE * areas.size(), 0);
  DwrStoreLE32(&b[0], static_cast<uint32_t>(areas.size()));
  for (size_t i = 0; i < areas.size(); ++i) {
    uint8_t* e = &b[SAR_HEADER_SIZE + SAR_ENTRY_SIZE * i];
    e[2] = areas[i].player;
    e[3] = areas[i].other;
    drawtest::BoxShape(e + 4, areas[i].x0, areas[i].x1, 0, 1000, -100, 100);
    e[56] = static_cast<uint8_t>(areas[i].target);
    e[57] = areas[i].partner;
  }
  return b;
}

class AreaShading : public ::testing::Test {
 protected:
  void TearDown() override { SarAreaClear(); }
  ShadingUnit Unit(float x, ModelShading* s) {
    ShadingUnit u{};
    u.unitFlags = 1;
    u.position = Vec4{x, 0, 0, 1};
    u.shading = s;
    return u;
  }
  drawtest::BoxAreas areas_;
};

TEST_F(AreaShading, FadesTowardTheAreaAndBackWithinNineFrames) {
  std::vector<uint8_t> b = SarBlock({{4, SAR_NO_INDEX, 6, 0, -100, 100}});
  ASSERT_EQ(SarAreaSet(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_TAKEN);
  ModelShading s{SHADING_TAKES_PART, 0, 1.0f};
  ShadingUnit u = Unit(0, &s);
  SarAreaApply(SHADING_KIND_PLAYER, &u);
  EXPECT_NEAR(s.factor, 0.7f, 1e-6f);
  EXPECT_EQ(s.index, 4);
  EXPECT_TRUE(s.flags & SHADING_ACTIVE);
  for (int i = 0; i < 40; ++i) SarAreaApply(SHADING_KIND_PLAYER, &u);
  EXPECT_NEAR(s.factor, 0.0f, 1e-5f);

  // Out of every area: back toward 1.0, stopping once within 0.05 of it (the ninth frame).
  u.position.x = 5000;
  for (int frame = 1; frame <= 9; ++frame) {
    SarAreaApply(SHADING_KIND_PLAYER, &u);
    EXPECT_EQ((s.flags & SHADING_ACTIVE) != 0, frame < 9) << frame;
  }
  EXPECT_NEAR(s.factor, 1.0f - std::pow(0.7f, 9.0f), 1e-4f);

  // The entry does not apply to other characters.
  ModelShading t{SHADING_TAKES_PART, 0, 1.0f};
  ShadingUnit other = Unit(0, &t);
  SarAreaApply(SHADING_KIND_OTHER, &other);
  EXPECT_FLOAT_EQ(t.factor, 1.0f);
  EXPECT_FALSE(t.flags & SHADING_ACTIVE);
}

TEST_F(AreaShading, TheFirstEntryWinsAndThePlayerPassesItOn) {
  std::vector<uint8_t> b = SarBlock({{SAR_NO_INDEX, 1, 1, 10, -100, 100},  // not for the player
                                     {2, 2, 2, 50, -100, 100},
                                     {3, 3, 3, 90, -200, 200}});
  ASSERT_EQ(SarAreaSet(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_TAKEN);
  ModelShading s{SHADING_TAKES_PART, 0, 1.0f}, weapon{0, 0, 1.0f}, sub{0, 0, 1.0f};
  ShadingUnit u = Unit(0, &s);
  u.attached = &weapon;
  u.attachedSub = &sub;
  SarAreaApply(SHADING_KIND_PLAYER, &u);
  EXPECT_NEAR(s.factor, 1.0f + 0.3f * (0.5f - 1.0f), 1e-6f);
  EXPECT_EQ(s.index, 2);
  EXPECT_EQ(weapon.flags, SHADING_TAKES_PART | SHADING_ACTIVE);
  EXPECT_EQ(weapon.factor, s.factor);
  EXPECT_EQ(sub.index, 2);

  ModelShading p{SHADING_TAKES_PART, 0, 1.0f};
  ShadingUnit partner = Unit(0, &p);
  SarAreaApply(SHADING_KIND_PARTNER, &partner);
  EXPECT_EQ(p.index, 1);
  EXPECT_NEAR(p.factor, 1.0f + 0.3f * (0.1f - 1.0f), 1e-6f);
}

TEST_F(AreaShading, RefusesABlockLongerThanItsLength) {
  std::vector<uint8_t> b = SarBlock({{1, 1, 1, 0, -100, 100}, {1, 1, 1, 0, -100, 100}});
  EXPECT_EQ(SarAreaSet(b.data(), static_cast<uint32_t>(b.size()) - 1), ROOM_BLOCK_REFUSED);
  EXPECT_NE(std::strstr(RoomBlockLastError(), "SAR block"), nullptr);
  EXPECT_EQ(SarAreaGet(), nullptr);
  DwrStoreLE32(&b[0], 0xFFFFFFFFu);
  EXPECT_EQ(SarAreaSet(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_REFUSED);
  EXPECT_EQ(SarAreaSet(b.data(), 8), ROOM_BLOCK_REFUSED);
  EXPECT_EQ(SarAreaSet(nullptr, 0), ROOM_BLOCK_NONE);
  SarAreaUpdate();  // no block: nothing to do
}

// ---- Byte sequences and flags ---------------------------------------------------------------------

TEST(ByteSequence, LoopsStopsOrInverts) {
  const uint8_t data[] = {10, 20, 255};
  struct Case {
    uint32_t flags;
    std::vector<int> expect;
  } cases[] = {{0, {10, 20, 10, 20, 10}}, {BYTESEQ_STOP_AT_END, {10, 20, 255, 255, 255}},
               {BYTESEQ_INVERT, {190, 180, 190, 180}}};
  for (const Case& c : cases) {
    ByteSequence s;
    ByteSequenceInit(&s, data, sizeof data, c.flags);
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(ByteSequenceNext(&s), c.expect[i]) << c.flags << " " << i;
  }
  // Data without an end code: the end of the data counts as one.
  const uint8_t open[] = {1, 2};
  ByteSequence s;
  ByteSequenceInit(&s, open, sizeof open, 0);
  EXPECT_EQ(ByteSequenceNext(&s), 1);
  EXPECT_EQ(ByteSequenceNext(&s), 2);
  EXPECT_EQ(ByteSequenceNext(&s), 1);
  ByteSequenceInit(&s, open, sizeof open, BYTESEQ_STOP_AT_END);
  ByteSequenceNext(&s), ByteSequenceNext(&s);
  EXPECT_EQ(ByteSequenceNext(&s), 255);
}

TEST(SmallHelpers, FlagsAndLengths) {
  const uint32_t saved = g_OptionWork->progressBits;
  g_OptionWork->progressBits = 0;
  OptionFlagSet(33);  // word 1 (the progress bits), second bit from the top
  EXPECT_EQ(g_OptionWork->progressBits, 0x40000000u);
  g_OptionWork->progressBits = saved;

  const uint32_t words[2] = {0x80000000u, 0x1u};
  EXPECT_NE(BitTest(words, 0), 0u);
  EXPECT_EQ(BitTest(words, 1), 0u);
  EXPECT_NE(BitTest(words, 63), 0u);

  const uint8_t text[] = {'a', 'b', 0xFF, 'c'};
  EXPECT_EQ(ByteStringLength(text, sizeof text), 3u);
  EXPECT_EQ(ByteStringLength(text, 2), 2u);
}

}  // namespace
