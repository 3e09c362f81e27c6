/*
 * Covers area shading, in which a character standing inside a box of the loaded block has its
 * shading factor eased toward that box's target, and eased back to 1.0 once outside. A helper
 * builds the binary block, SarAreaSet checks and installs it, and each SarAreaApply call advances
 * one unit by one frame. The installed block is shared state, so the fixture clears it after every
 * test.
 */
#include "prog/runtime/draw/area_shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "runtime/draw_fixtures.h"

namespace runtime_draw_area_shading_test {

namespace {

// One entry in readable form. The three index bytes choose the shading for each kind of character,
// with SAR_NO_INDEX meaning the entry does not apply to that kind. The target is in hundredths: 50
// stands for a factor of 0.5.
struct SarArea {
  uint8_t player, other, partner;
  int8_t target;
  float x0, x1;
};

// Writes the entry count at the start and the entries after the header. Bytes that are not set
// stay 0. The offsets must match what SarAreaSet and SarAreaApply read.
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
  // The unit stores the given pointer without owning it, so the ModelShading must outlive the
  // unit. Value initialisation leaves the attached pointers null.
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
  // Each frame covers 0.3 of the remaining distance: 1.0 + 0.3 * (0 - 1.0) = 0.7. After 41 frames
  // about 0.7^41 is left, well under the 1e-5 allowed.
  EXPECT_NEAR(s.factor, 0.7f, 1e-6f);
  EXPECT_EQ(s.index, 4);
  EXPECT_TRUE(s.flags & SHADING_ACTIVE);
  for (int i = 0; i < 40; ++i) SarAreaApply(SHADING_KIND_PLAYER, &u);
  EXPECT_NEAR(s.factor, 0.0f, 1e-5f);

  // Out of every area: back toward 1.0, stopping once within 0.05 of it (the ninth frame).
  u.position.x = 5000;
  // The distance to 1.0 shrinks to 0.7 of itself per frame. After eight frames it is 0.058, still
  // above 0.05, and after nine it is 0.040, so the active flag drops there. The factor stays near
  // 0.96 and is not snapped to 1.0.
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
  // The player skips the first entry and takes the second, giving 0.85. The third also contains
  // the position but would give 0.97.
  EXPECT_NEAR(s.factor, 1.0f + 0.3f * (0.5f - 1.0f), 1e-6f);
  EXPECT_EQ(s.index, 2);
  // The weapon started with no flags, so both bits were passed on from the player.
  EXPECT_EQ(weapon.flags, SHADING_TAKES_PART | SHADING_ACTIVE);
  EXPECT_EQ(weapon.factor, s.factor);
  EXPECT_EQ(sub.index, 2);

  ModelShading p{SHADING_TAKES_PART, 0, 1.0f};
  ShadingUnit partner = Unit(0, &p);
  SarAreaApply(SHADING_KIND_PARTNER, &partner);
  // The partner has an index in the first entry, so the same position gives target 0.1 and a
  // factor of 0.73.
  EXPECT_EQ(p.index, 1);
  EXPECT_NEAR(p.factor, 1.0f + 0.3f * (0.1f - 1.0f), 1e-6f);
}

TEST_F(AreaShading, RefusesABlockLongerThanItsLength) {
  std::vector<uint8_t> b = SarBlock({{1, 1, 1, 0, -100, 100}, {1, 1, 1, 0, -100, 100}});
  // One byte short of two full entries is enough for a refusal, and no areas are installed.
  EXPECT_EQ(SarAreaSet(b.data(), static_cast<uint32_t>(b.size()) - 1), ROOM_BLOCK_REFUSED);
  EXPECT_NE(std::strstr(RoomBlockLastError(), "SAR block"), nullptr);
  EXPECT_EQ(SarAreaGet(), nullptr);
  // Multiplied by the entry size, this count overflows 32 bits. A wrapped product could look small
  // enough to fit, so the length check must still refuse it.
  DwrStoreLE32(&b[0], 0xFFFFFFFFu);
  EXPECT_EQ(SarAreaSet(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_REFUSED);
  EXPECT_EQ(SarAreaSet(b.data(), 8), ROOM_BLOCK_REFUSED);
  EXPECT_EQ(SarAreaSet(nullptr, 0), ROOM_BLOCK_NONE);
  SarAreaUpdate();  // no block: nothing to do
}

}  // namespace

}  // namespace runtime_draw_area_shading_test
