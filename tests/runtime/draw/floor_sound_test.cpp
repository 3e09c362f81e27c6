/*
 * Checks the lookup of floor and muffle areas in a room's FSE block. Each test builds the block as
 * bytes, RoomFseInit takes or refuses it, and lookups then search by kind, group, usage mask and
 * position. The block, the current group and the defaults of each group are state kept between
 * calls, and an init clears them. Lookups also depend on the global game state, which the fixture
 * puts in order first.
 */
#include "prog/runtime/draw/floor_sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "runtime/draw_fixtures.h"

namespace runtime_draw_floor_sound_test {

namespace {

struct Area {
  uint8_t kind, id, group, usage;
  float x0, x1;  // the box spans y 0 to 1000 and z -100 to 100
  uint8_t soundType = 0;
};

// The layout is a header with the tag, the version at byte 4 and the entry count at byte 6,
// followed by entries of fixed size. The buffer starts zeroed, so fields not written here read as
// 0.
std::vector<uint8_t> FseBlock(const std::vector<Area>& areas, uint16_t version = FSE_VERSION) {
  std::vector<uint8_t> b(FSE_HEADER_SIZE + FSE_ENTRY_SIZE * areas.size(), 0);
  // Four bytes take in the terminating zero of the string, so the tag fills the space up to the
  // version.
  std::memcpy(b.data(), "FSE", 4);
  DwrStoreLE16(&b[4], version);
  DwrStoreLE16(&b[6], static_cast<uint16_t>(areas.size()));
  for (size_t i = 0; i < areas.size(); ++i) {
    uint8_t* e = &b[FSE_HEADER_SIZE + FSE_ENTRY_SIZE * i];
    e[0] = 1;
    e[1] = areas[i].kind;
    e[2] = areas[i].id;
    e[3] = areas[i].group;
    drawtest::BoxShape(e + 20, areas[i].x0, areas[i].x1, 0, 1000, -100, 100);
    e[68] = areas[i].soundType;
    e[71] = areas[i].usage;
  }
  return b;
}

class FloorSound : public ::testing::Test {
 protected:
  void SetUp() override {
    // RoomFseFind returns null in another state or with a certain bit of status1 set. The first
    // test changes both, so they are set again for each test.
    g_SystemWork->gameState[0] = 3;
    g_SystemWork->game.status1 = 0;
  }
  // The test's vector is already destroyed at this point, so the block must be dropped before
  // anything looks it up again.
  void TearDown() override { RoomFseInit(nullptr, 0); }
  drawtest::BoxAreas areas_;
};

TEST_F(FloorSound, FindsTheFirstMatchingAreaOfTheGroupAndKind) {
  std::vector<uint8_t> b = FseBlock({
      {FSE_FLOOR, 1, 0, 0x1, -500, 500, 4},
      {FSE_FLOOR, 2, 0, 0x2, -500, 500, 5},
      {FSE_MUFFLE, 3, 0, 0, -500, 500},
      {FSE_FLOOR, 4, 7, 0x1, -500, 500, 6},
  });
  ASSERT_EQ(RoomFseInit(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_TAKEN);
  // On the floor (y 0) the point is tested 300 higher, inside the box.
  const Vec4 on{0, 0, 0, 1}, far{2000, 0, 0, 1}, low{0, -400, 0, 1};
  ASSERT_NE(RoomFseFind(FSE_FLOOR, &on, 1), nullptr);
  // Areas 1 and 2 cover the same box, so the usage mask alone decides between them.
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 1)->soundType, 4);
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 2)->soundType, 5);
  EXPECT_EQ(RoomFseFind(FSE_MUFFLE, &on, 0)->id, 3);  // the mask only counts for floor areas
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &far, 1), nullptr);
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &low, 1), nullptr);  // 300 higher is still below the box

  ASSERT_TRUE(RoomFseGroupSet(7));
  // Area 4 has the box and usage of area 1 and differs in its group, which now has to match.
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 1)->soundType, 6);
  ASSERT_TRUE(RoomFseGroupSet(0));

  ASSERT_TRUE(RoomFseEnable(1, 0));
  // Mask 3 fits both floor areas of group 0 and area 1 would win as the first, so getting 2 shows
  // that a disabled area is skipped.
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 3)->id, 2);
  EXPECT_TRUE(RoomFseEnable(1, 1));
  EXPECT_FALSE(RoomFseEnable(99, 0));
  // The current group is 0 again, yet the area of group 7 is returned: this lookup does not filter
  // by group.
  EXPECT_EQ(RoomFseGet(4)->group, 7);
  EXPECT_EQ(RoomFseGet(5), nullptr);

  g_SystemWork->gameState[0] = 2;  // not the room state
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 1), nullptr);
  g_SystemWork->gameState[0] = 3;
  g_SystemWork->game.status1 = 0x10000000u;
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 1), nullptr);
}

TEST_F(FloorSound, ABlockOfAnotherVersionTagOrSizeIsRefused) {
  const Vec4 on{0, 0, 0, 1};
  std::vector<uint8_t> good = FseBlock({{FSE_FLOOR, 1, 0, 1, -500, 500}});
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    const char* message;
  } cases[] = {
      {"version 0x102", FseBlock({{FSE_FLOOR, 1, 0, 1, -500, 500}}, 0x102), "version 0x102"},
      {"tag", good, "tag"},
      {"count past the end", good, "do not fit"},
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 8), "shorter"},
  };
  // Two copies of the good block are damaged in one field each: a letter of the tag, and a count
  // of 2 where a single entry follows.
  cases[1].block[2] = 'X';
  DwrStoreLE16(&cases[2].block[6], 2);
  for (Case& c : cases) {
    EXPECT_EQ(RoomFseInit(c.block.data(), static_cast<uint32_t>(c.block.size())), ROOM_BLOCK_REFUSED) << c.what;
    EXPECT_NE(std::strstr(RoomBlockLastError(), c.message), nullptr) << RoomBlockLastError();
    // A refused block leaves nothing to look up; both lookups give null.
    EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 1), nullptr) << c.what;
    EXPECT_EQ(RoomFseGet(1), nullptr) << c.what;
  }
  EXPECT_EQ(RoomFseInit(nullptr, 0), ROOM_BLOCK_NONE);
  EXPECT_EQ(RoomFseFind(FSE_FLOOR, &on, 1), nullptr);
}

TEST_F(FloorSound, GroupsAndTheirDefaults) {
  RoomFseInit(nullptr, 0);
  EXPECT_FALSE(RoomFseGroupSet(64));
  EXPECT_FALSE(RoomFseGroupSet(254));
  EXPECT_TRUE(RoomFseGroupSet(255));
  EXPECT_EQ(RoomFseGroupGet(), 255u);
  // Defaults are stored for the group named in the call, current or not, and the getters read
  // those of the current group: 3 under group 255, then 9 after the switch to 63.
  EXPECT_TRUE(RoomFseGroupDefaults(255, 3, FSE_MATERIAL_WATER));
  EXPECT_TRUE(RoomFseGroupDefaults(63, 9, 0));
  EXPECT_FALSE(RoomFseGroupDefaults(64, 1, 1));
  EXPECT_EQ(RoomFseDefaultSoundType(), 3);
  EXPECT_EQ(RoomFseDefaultMaterial(), FSE_MATERIAL_WATER);
  EXPECT_TRUE(RoomFseGroupSet(63));
  EXPECT_EQ(RoomFseDefaultSoundType(), 9);
  RoomFseInit(nullptr, 0);  // a room load clears the state
  EXPECT_EQ(RoomFseGroupGet(), 0u);
  EXPECT_EQ(RoomFseDefaultSoundType(), 0);
}

}  // namespace

}  // namespace runtime_draw_floor_sound_test
