// The trigger-area system: blocks checked and linked in bucket order, the shape tests, the check pass's
// firing rules (exclusive handlers, one-shots, prompts, one-frame presses), which characters are tested,
// run-time areas and the unit handles.
#include "prog/scenario/area/area.h"

#include <gtest/gtest.h>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_record.h"
#include "scenario/scene_fixture.h"

namespace scenario_area_area_test {

namespace {

using scene_test::AreaDef;
using scene_test::Recorded;
using scene_test::U16;
using scene_test::U8;

// A flag area that sets global flag `flag` when it fires.
AreaDef FlagArea(uint8_t id, uint16_t flag, uint8_t priority = 0) {
  AreaDef s;
  s.kind = AREA_KIND_FLAG, s.id = id, s.priority = priority;
  s.data = {{AREA_FLAG_TARGET, U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_NUMBER, U16(flag)}};
  return s;
}
bool GlobalFlag(uint32_t n) { return FlagWordsTest(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, n) != 0; }

class AreaTest : public scene_test::SceneTest {
 protected:
  std::vector<int> Walk() {
    std::vector<int> ids;
    for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) ids.push_back(AreaId(a));
    return ids;
  }
};

TEST_F(AreaTest, BucketsFromFifteenDownFileOrderWithinAndItemsFirst) {
  AreaDef a, b, c, d, item;
  a.id = 1, a.priority = 3;
  b.id = 2, b.priority = 15;
  c.id = 3, c.priority = 3;
  d.id = 4, d.priority = 0;
  item.kind = AREA_KIND_ITEM, item.id = 5, item.priority = 3;
  Build({a, b, c, d}, {item});
  EXPECT_EQ(Walk(), (std::vector<int>{2, 133, 1, 3, 4}));
  // An "ITA" id answers with 128 added, once however often the block is built.
  EXPECT_NE(AreaFind(133), nullptr);
  EXPECT_EQ(AreaFind(5), nullptr);
  AreaBuild(aev_.data(), static_cast<uint32_t>(aev_.size()), ita_.data(), static_cast<uint32_t>(ita_.size()));
  EXPECT_NE(AreaFind(133), nullptr);
  EXPECT_EQ(ita_[AREA_BLOCK_HEADER + AREA_ID], 5);
  // An empty room answers nothing.
  Build();
  EXPECT_EQ(AreaFirst(), nullptr);
  EXPECT_EQ(AreaIsEnabled(1), 0);
  EXPECT_EQ(AreaTrigger(1), 0);
  EXPECT_EQ(AreaRemove(1), 0);
}

TEST_F(AreaTest, ACylinderHoldsFromBaseLessHundredToBelowItsTopAndInsideItsRadius) {
  AreaDef cylinder;
  cylinder.id = 1, cylinder.base = 1000.0f, cylinder.height = 500.0f, cylinder.radius = 400.0f;
  Build({cylinder});
  // The body point is the unit's position raised by 250.
  const struct {
    float x, y;
    bool inside;
  } cases[] = {{0, 1000 - 100 - 250, true},  {0, 1000 - 100.5f - 250, false}, {0, 1500 - 250, false},
               {0, 1499 - 250, true},         {399.9f, 1000, true},            {400.0f, 1000, false}};
  for (const auto& c : cases) {
    Place(player_, Vec4{c.x, c.y, 0.0f, 1.0f});
    Frame();
    EXPECT_EQ(AreaIsTouched(1), c.inside ? 1 : 0) << c.x << ", " << c.y;
  }
}

TEST_F(AreaTest, OfTwoExclusiveAreasOnlyTheFirstThatTakesOverBlocksTheOther) {
  AreaDef first, second;
  first.kind = second.kind = AREA_KIND_MESSAGE;  // exclusive, returns 1
  first.id = 1, first.priority = 9, second.id = 2, second.priority = 8;
  first.data = second.data = {{AREA_MESSAGE_NUMBER, U16(40)}};
  Build({first, second, FlagArea(3, 70, 1)});
  Frame();
  EXPECT_EQ(AreaIsTriggered(1), 1);
  EXPECT_EQ(AreaIsTriggered(2), 0);
  EXPECT_EQ(AreaIsTouched(2), 1);
  EXPECT_EQ(Recorded().messages, (std::vector<int>{40}));
  // The non-exclusive one still fires; the frame flags are cleared on the next pass.
  EXPECT_TRUE(GlobalFlag(70));
  // A message area without a camera does not wait: it fires again on the next touch frame.
  Frame();
  EXPECT_EQ(Recorded().messages, (std::vector<int>{40, 40}));
}

TEST_F(AreaTest, AOneShotFiresOnceAndSwitchesItselfOff) {
  AreaDef once = FlagArea(1, 5);
  once.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  Build({once});
  Frame();
  EXPECT_TRUE(GlobalFlag(5));
  EXPECT_EQ(AreaIsEnabled(1), 0);
  FlagWordsClear(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, 5);
  Frame();
  EXPECT_FALSE(GlobalFlag(5));
}

TEST_F(AreaTest, APressIsSeenByThePassOfOneFrameOnly) {
  AreaDef button = FlagArea(1, 6);
  button.trigger = AREA_TRIGGER_ACTION;
  Build({button});
  Frame();
  EXPECT_FALSE(GlobalFlag(6));
  StatFlagSet(1);  // the action request of the player's pad step
  Frame();
  EXPECT_TRUE(GlobalFlag(6));
  FlagWordsClear(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, 6);
  Frame();
  EXPECT_FALSE(GlobalFlag(6));
}

TEST_F(AreaTest, ADoorWithTheActionBitFiresOnTheSecondButtonToo) {
  AreaDef door;
  door.kind = AREA_KIND_DOOR, door.id = 1, door.trigger = AREA_TRIGGER_ACTION;
  door.data = {{AREA_DOOR_STAGE, U8(1)}, {AREA_DOOR_ROOM, U8(6)}};
  Build({door});
  StatFlagSet(2);
  Frame();
  EXPECT_EQ(AreaIsTriggered(1), 1);
  EXPECT_EQ(g_SystemWork->nextRoom, 0x106);
}

TEST_F(AreaTest, ScriptAreasNeedACallbackAndRunItWithTheUnitAsItsUserWord) {
  static uint32_t seen = 0;
  AreaDef script;
  script.kind = AREA_KIND_SCRIPT, script.id = 1;
  // Whatever the file holds in the run-time words, nothing is read from them.
  script.data = {{0x40, scene_test::U32(0xFFFFFFFF)}, {0x4C, scene_test::U32(0xDEADBEEF)}};
  Build({script});
  Frame();
  EXPECT_EQ(AreaIsTouched(1), 1);
  EXPECT_EQ(AreaIsTriggered(1), 0);
  AreaSetCallback(1, 0, 0, [](uint32_t argument) { seen = argument; }, 77, 0);
  Frame();
  EXPECT_EQ(seen, 77u);
  EXPECT_EQ(AreaIsTriggered(1), 1);
  // A callback replaces the trigger bits once and gives them back when cleared.
  AreaSetCallback(1, 0, AREA_TRIGGER_ACTION, [](uint32_t) {}, 0, 0);
  AreaSetCallback(1, 0, AREA_TRIGGER_ACTION2, [](uint32_t) {}, 0, 0);
  AreaClearCallback(1);
  EXPECT_EQ(EntryOf(1)[AREA_TRIGGER], AREA_TRIGGER_TOUCH);
}

TEST_F(AreaTest, WhichCharactersTheAreasTest) {
  AreaDef others = FlagArea(1, 8);
  others.checker = AREA_CHECK_OTHERS;
  Build({others});
  Place(player_, Vec4{9000.0f, 0.0f, 0.0f, 1.0f});
  const struct {
    uint8_t id;
    bool fires;
  } cases[] = {{0x24, false}, {0x55, true}, {0x21, false}, {0x10, true}, {0x50, false}, {0x28, false}};
  for (const auto& c : cases) {
    EnemyBase* e = Character(c.id, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    FlagWordsClear(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, 8);
    Frame();
    EXPECT_EQ(AreaIsTriggered(1), c.fires ? 1 : 0) << std::hex << int(c.id);
    g_EnemyPool.Release(e);
  }
  // Without hit points nobody counts.
  EnemyBase* dead = Character(0x10, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  dead->hp = 0;
  Frame();
  EXPECT_EQ(AreaIsTriggered(1), 0);
  // Nor does a hidden one (its drawn bit cleared).
  dead->hp = 100;
  dead->flags &= ~uint32_t{UNIT_DATA_BOUND};
  Frame();
  EXPECT_EQ(AreaIsTriggered(1), 0);
}

TEST_F(AreaTest, APromptingAreaOffersItsPromptAndFiresThroughIt) {
  AreaDef door;
  door.kind = AREA_KIND_DOOR, door.id = 3, door.trigger = AREA_TRIGGER_PROMPT, door.priority = 4;
  door.data = {{AREA_DOOR_STAGE, U8(1)}, {AREA_DOOR_ROOM, U8(6)}, {AREA_LABEL, U8(16)}};
  Build({door});
  AreaUpdate();
  ASSERT_EQ(g_ActionPrompts.count, 1);
  const ActionPromptEntry& e = g_ActionPrompts.entries[0];
  EXPECT_EQ(e.caption, 16);
  EXPECT_EQ(e.bucket, 4);
  EXPECT_EQ(e.mode, PROMPT_AREA);
  EXPECT_EQ(AreaUnitFromHandle(static_cast<uint32_t>(e.user)), player_);
  // The prompt list fires it through the area's side record.
  e.callback(e.target, e.user);
  EXPECT_EQ(g_SystemWork->nextRoom, 0x106);
}

TEST_F(AreaTest, UnitHandlesAnswerOnlyTheUnitTheyWereTakenFrom) {
  EnemyBase* e = Character(0x10, Vec4{});
  const uint32_t handle = AreaUnitHandle(e);
  EXPECT_EQ(AreaUnitFromHandle(handle), e);
  g_EnemyPool.Release(e);
  EXPECT_EQ(AreaUnitFromHandle(handle), nullptr);
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  EnemyBase* later = Character(0x10, Vec4{});
  EXPECT_EQ(AreaUnitFromHandle(handle), nullptr);
  EXPECT_NE(AreaUnitHandle(later), handle);
}

TEST_F(AreaTest, RunTimeAreasTakeTheLowestFreeIdFollowTheirUnitAndGoWhenRemoved) {
  static int fired = 0;
  Build({FlagArea(0, 9), FlagArea(1, 9)});
  EnemyBase* lift = Character(0x10, Vec4{5000.0f, 0.0f, 0.0f, 1.0f});
  const Vec4 corners[4] = {{-300, 0, -300, 1}, {300, 0, -300, 1}, {300, 0, 300, 1}, {-300, 0, 300, 1}};
  const int id = AreaAddOnUnit(lift, corners, 1000.0f, 0, AREA_TRIGGER_TOUCH, AREA_CHECK_PLAYER, 0, 0.0f, 0.0f, 0, 0,
                               [](uint32_t) { ++fired; }, 0, 0);
  EXPECT_EQ(id, 2);
  Place(player_, Vec4{5000.0f, 0.0f, 0.0f, 1.0f});
  Frame();
  EXPECT_EQ(fired, 1);
  // The area moves with its unit.
  Place(lift, Vec4{0.0f, 0.0f, 8000.0f, 1.0f});
  Frame();
  EXPECT_EQ(fired, 1);
  Place(player_, Vec4{0.0f, 0.0f, 8000.0f, 1.0f});
  Frame();
  EXPECT_EQ(fired, 2);
  Vec4 centre{};
  ASSERT_EQ(AreaGetCentre(&centre, id), 1);
  EXPECT_FLOAT_EQ(centre.z, 8000.0f);
  EXPECT_EQ(AreaRemove(id), 1);
  EXPECT_EQ(AreaFind(id), nullptr);
  EXPECT_EQ(AreaAddOnUnit(lift, corners, 1000.0f, 0, 0, 0, 0, 0.0f, 0.0f, 0, 0, nullptr, 0, 0), 2);
}

TEST_F(AreaTest, RefusedBlocksAndEntriesAreNamedAndLeftOut) {
  AreaDef ok, priority, kind, row;
  ok.id = 1, priority.id = 2, priority.priority = 16, kind.id = 3, kind.kind = 22;
  row.id = 4, row.kind = AREA_KIND_TRAVERSAL, row.data = {{AREA_TRAVERSAL_ROW, U8(12)}};
  Build({ok, priority, kind, row});
  EXPECT_EQ(Walk(), (std::vector<int>{1, 4}));
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_NE(std::string(RoomBlockLastError()).find("traversal row 12"), std::string::npos);
  // A count past the block refuses the whole block.
  aev_ = scene_test::AreaBlock(false, {ok}, 2);
  AreaBuild(aev_.data(), static_cast<uint32_t>(aev_.size()), nullptr, 0);
  EXPECT_EQ(AreaFirst(), nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("AEV block"), std::string::npos);
  // Another version is skipped without a word.
  aev_ = scene_test::AreaBlock(false, {ok});
  aev_[4] = 0x03;
  AreaBuild(aev_.data(), static_cast<uint32_t>(aev_.size()), nullptr, 0);
  EXPECT_EQ(AreaFirst(), nullptr);
}

TEST_F(AreaTest, TheFacingWindowIncludesItsEnds) {
  AreaDef facing = FlagArea(1, 12);
  facing.options = AREA_OPTION_FACING;
  facing.data.push_back({AREA_FACING, U8(45)});       // 90 degrees
  facing.data.push_back({AREA_FACING_HALF, U8(10)});  // +-20 degrees
  Build({facing});
  for (const auto& [yaw, inside] : {std::pair{90.0f, true}, std::pair{110.0f, true}, std::pair{111.0f, false},
                                     std::pair{69.5f, false}}) {
    Place(player_, Vec4{}, yaw * 0.017453292f);
    Frame();
    EXPECT_EQ(AreaIsTouched(1), inside ? 1 : 0) << yaw;
  }
}

}  // namespace

}  // namespace scenario_area_area_test
