// Item areas: settling (pseudo ids, display kinds, glints), an item in a breakable prop, the pickup
// dialogue and its taken flag, timed and recorded drops, and the visibility test.
#include "prog/scenario/area/area_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "prog/menu/mes/mes.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/scenario/area/area_record.h"
#include "scenario/scene_fixture.h"

namespace scenario_area_area_items_test {

namespace {

using scene_test::AreaDef;
using scene_test::F32s;
using scene_test::Recorded;
using scene_test::U16;
using scene_test::U8;

AreaDef Item(uint8_t id, uint16_t item, uint16_t count, uint8_t display = 2, uint16_t roomBit = 3) {
  AreaDef s;
  s.kind = AREA_KIND_ITEM, s.id = id, s.trigger = 0;
  s.data = {{AREA_ITEM_POSITION, F32s({0.0f, 0.0f, 0.0f, 1.0f})}, {AREA_ITEM_ID, U16(item)},
            {AREA_ITEM_COUNT, U16(count)}, {AREA_ITEM_DISPLAY, U8(display)},
            {AREA_ITEM_ROOM_BIT, U16(roomBit)}, {AREA_ITEM_STATE, U8(AREA_ITEM_ALWAYS_VISIBLE)}};
  return s;
}

bool Spawned(int bank, int number) {
  const auto& e = Recorded().effects;
  return std::find(e.begin(), e.end(), std::pair{bank, number}) != e.end();
}

class AreaItemsTest : public scene_test::SceneTest {
 protected:
  // Runs the pickup dialogue of an item area to its end with the answer given.
  void Pickup(int id, uint8_t answer) {
    Recorded().answer = answer;
    ASSERT_EQ(AreaTrigger(id), 1);
    for (int i = 0; i < 10 && TaskGetState(EVT_LEVEL_FIRST) != TASK_STATE_FREE; ++i) EvtRunTasks();
    EXPECT_EQ(TaskGetState(EVT_LEVEL_FIRST), TASK_STATE_FREE);
  }
  static uint16_t ItemOf(int id) { return AreaU16(AreaFind(id), AREA_ITEM_ID); }
  static uint16_t CountOf(int id) { return AreaU16(AreaFind(id), AREA_ITEM_COUNT); }
};

// The room objects' breakable prop and its state as the object enemies answer it, stood in for.
class PropForm : public scene_test::Recorder {
 public:
  ModelObject* ObjCreateItemProp(uint16_t, uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*) override {
    return prop;
  }
  int SceBreakPropState(const ModelObject* unit) override { return unit == prop ? state : 0; }
  ModelObject* prop = nullptr;
  int state = 0;
};

TEST_F(AreaItemsTest, AnItemInABreakablePropComesOutOnlyOnceThePropHasReleasedIt) {
  // The prop is an object enemy not built yet: the game's form answers the least state, 0.
  EXPECT_EQ(SceObjemPortInstalled().SceBreakPropState(player_), 0);
  PropForm form;
  form.prop = Character(0x40, Vec4{0.0f, 500.0f, 0.0f, 1.0f});
  ScePortsBindAll(&form);
  AreaDef item = Item(1, 20, 10);
  item.data.push_back({AREA_ITEM_STATE, U8(AREA_ITEM_ALWAYS_VISIBLE | AREA_ITEM_IN_PROP)});
  item.data.push_back({AREA_ITEM_LAND_SOUND, U8(11)});
  item.data.push_back({AREA_ITEM_BREAK_SOUND, U8(12)});
  Build({}, {item});
  AreaRoomStart();
  using Sounds = std::vector<std::pair<int, int>>;
  Frames(3);
  EXPECT_NE(EntryOf(129)[AREA_ITEM_STATE] & AREA_ITEM_IN_PROP, 0) << "an unbroken prop keeps its item";
  EXPECT_TRUE(Recorded().sounds.empty());
  // Hit: its break sounds once, the item still inside.
  form.state = 3;
  Frames(3);
  EXPECT_EQ(Recorded().sounds, (Sounds{{6, 12}}));
  EXPECT_NE(EntryOf(129)[AREA_ITEM_STATE] & AREA_ITEM_IN_PROP, 0);
  // Released: the item lands 100 above the prop and shows.
  form.state = 1;
  Frame();
  EXPECT_EQ(EntryOf(129)[AREA_ITEM_STATE] & AREA_ITEM_IN_PROP, 0);
  EXPECT_EQ(Recorded().sounds, (Sounds{{6, 12}, {6, 11}}));
  EXPECT_FLOAT_EQ(AreaVec(AreaFind(129), AREA_ITEM_POSITION).y, 600.0f);
  EXPECT_EQ(EntryOf(129)[AREA_ITEM_DISPLAY], 2);
}

TEST_F(AreaItemsTest, APseudoItemResolvesByPlayerKindAndKeepsItsChoiceOnReEntry) {
  g_SystemWork->game.playerKind = 2;
  Build({}, {Item(1, 0x1003, 0)});
  AreaRoomStart();
  EXPECT_EQ(ItemOf(129), 32);
  EXPECT_EQ(CountOf(129), 100);
  // Entering again in another kind: the recorded choice holds.
  g_SystemWork->game.playerKind = 0;
  Build({}, {Item(1, 0x1003, 0)});
  AreaDropRestore();
  AreaRoomStart();
  EXPECT_EQ(ItemOf(129), 32);
  EXPECT_EQ(CountOf(129), 100);
  // A fresh game in kind 0.
  AreaDropTableClear();
  Build({}, {Item(1, 0x1003, 0)});
  AreaRoomStart();
  EXPECT_EQ(ItemOf(129), 24);
  EXPECT_EQ(CountOf(129), 15);
  // Ids past 0x1005 yield nothing: the area goes off, marked taken.
  Build({}, {Item(2, 0x1006, 0)});
  AreaRoomStart();
  EXPECT_EQ(AreaIsEnabled(130), 0);
  EXPECT_EQ(AreaIsItemTaken(130), 1);
}

TEST_F(AreaItemsTest, AmmunitionIsOfferedDoubledInTheEasyModesAndARefusalRestoresIt) {
  Recorded().itemClasses[20] = 2;
  Recorded().stackLimits[20] = 30;
  g_SystemWork->game.difficultyMode = 1;
  Build({}, {Item(1, 20, 10)});
  AreaRoomStart();
  Recorded().answer = 0;
  ASSERT_EQ(AreaTrigger(129), 1);
  EvtRunTasks();
  EXPECT_EQ(Recorded().messages, (std::vector<int>{19}));
  EXPECT_EQ(CountOf(129), 20);
  EXPECT_EQ(g_EvtTasks.areaHold, 1);
  Recorded().answer = 2;
  EvtRunTasks();
  EXPECT_EQ(CountOf(129), 10);
  EXPECT_EQ(AreaIsItemTaken(129), 0);
  EXPECT_EQ(AreaIsEnabled(129), 1);
  EXPECT_EQ(g_EvtTasks.areaHold, 0);
  // Taken: the case holds the offer and the room bit stays set on re-entry.
  Pickup(129, 1);
  EXPECT_EQ(Recorded().added, (std::vector<std::pair<int, int>>{{20, 20}}));
  EXPECT_EQ(AreaIsItemTaken(129), 1);
  EXPECT_EQ(AreaIsEnabled(129), 0);
  EXPECT_NE(RoomGetState(0x105)->itemBits[0] & (0x80000000u >> 3), 0u);
  Recorded().effects.clear();
  Build({}, {Item(1, 20, 10)});
  AreaRoomStart();
  EXPECT_TRUE(Recorded().effects.empty());
  EXPECT_EQ(AreaIsItemTaken(129), 1);
  // The stack limit caps the doubling.
  Recorded().stackLimits[20] = 15;
  Build({}, {Item(2, 20, 10, 2, 4)});
  AreaRoomStart();
  Recorded().answer = 0;
  AreaTrigger(130);
  EvtRunTasks();
  EXPECT_EQ(CountOf(130), 15);
  Recorded().answer = 2;
  EvtRunTasks();
}

TEST_F(AreaItemsTest, TheQuestionNamesTheItemAndAHurtPlayerIsOfferedAHealingItemsUse) {
  Recorded().itemClasses[20] = 6;
  Build({}, {Item(1, 20, 1), Item(2, 35, 1, 2, 4)});
  AreaRoomStart();
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax - 1;
  Recorded().answer = 0;
  ASSERT_EQ(AreaTrigger(129), 1);
  EvtRunTasks();
  EXPECT_EQ(Recorded().messages, (std::vector<int>{18}));
  EXPECT_EQ(MesWindowGet(0)->itemMessage, 20) << "the window's item-name code names the item";
  Recorded().answer = 2;
  EvtRunTasks();
  // Unhurt, the plain question; another item is named in its turn.
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax;
  Recorded().itemClasses[35] = 1;
  Pickup(130, 2);
  Pickup(129, 2);
  EXPECT_EQ(Recorded().messages, (std::vector<int>{18, 17, 17}));
  EXPECT_EQ(MesWindowGet(0)->itemMessage, 20);
  Pickup(130, 2);
  EXPECT_EQ(MesWindowGet(0)->itemMessage, 35);
}

TEST_F(AreaItemsTest, DisplayKindSixTakesTheItemClassesGlint) {
  Recorded().itemClasses[20] = 2;
  Build({}, {Item(1, 20, 10, 6)});
  AreaRoomStart();
  EXPECT_EQ(EntryOf(129)[AREA_ITEM_DISPLAY], 2);
  EXPECT_TRUE(Spawned(0, 51));
  EXPECT_TRUE(Spawned(0, 33));
  // With the special mode no glint at all.
  Recorded().effects.clear();
  g_SystemWork->game.specialMode = 1;
  Build({}, {Item(1, 20, 10, 6)});
  AreaRoomStart();
  EXPECT_TRUE(Recorded().effects.empty());
}

TEST_F(AreaItemsTest, ATimedDropVanishesFromSixSecondsAndGoesAfterSixtyOne) {
  Recorded().itemClasses[20] = 2;
  const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
  const int id = AreaDropItem(&at, 20, 10, 0, -1, nullptr, -1);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(Spawned(0, 51));
  g_SystemWork->game.frameCounter = 0;
  int frames = 0;
  while (!Spawned(0, 52) && frames < 3000) Frame(), ++frames;
  EXPECT_EQ(frames, 55 * 30);
  EXPECT_NE(AreaFind(id), nullptr);
  while (AreaFind(id) && frames < 3000) Frame(), ++frames;
  EXPECT_EQ(frames, 61 * 30);
}

TEST_F(AreaItemsTest, ARecordedDropReturnsWithinTenUnitsOnReEntry) {
  Recorded().itemClasses[60] = 7;  // persistent
  const Vec4 at{1234.5f, -20.0f, -987.6f, 1.0f};
  ASSERT_GE(AreaDropItem(&at, 60, 1, 0, -1, nullptr, -1), 0);
  EXPECT_EQ(AreaDropFind(60, 0x105), 1);
  EXPECT_EQ(AreaDropFind(60, -1), 1);
  Build();
  AreaDropRestore();
  const AreaRecord* a = AreaFirst();
  ASSERT_NE(a, nullptr);
  const Vec4 p = AreaVec(a, AREA_ITEM_POSITION);
  EXPECT_LE(std::fabs(p.x - at.x), 10.0f);
  EXPECT_LE(std::fabs(p.z - at.z), 10.0f);
  EXPECT_EQ(AreaU16(a, AREA_ITEM_ID), 60);
  // Another room has none.
  g_SystemWork->game.currentRoom = 0x106;
  Build();
  AreaDropRestore();
  EXPECT_EQ(AreaFirst(), nullptr);
}

// A carrier registered again renews its one record (it would otherwise come back twice); forgetting
// it clears the record; an item that is not persistent takes none.
TEST_F(AreaItemsTest, ACarrierRegisteredAgainKeepsOneRenewedRecord) {
  Recorded().itemClasses[60] = 7;  // persistent
  auto records = [] {
    int n = 0;
    for (const auto& r : g_SystemWork->game.droppedItems) n += (r[4] | r[5]) != 0;
    return n;
  };
  EnemyBase* carrier = Character(0x10, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  const Vec4 first{1000.0f, 0.0f, 0.0f, 1.0f}, moved{-2000.0f, 0.0f, 500.0f, 1.0f};
  const int record = AreaItemDropRecord(carrier, &first, 60, 1, 0, -1);
  ASSERT_GE(record, 0);
  EXPECT_EQ(AreaItemDropRecord(carrier, &moved, 60, 2, 0, -1), record);
  EXPECT_EQ(records(), 1);
  EnemyBase* other = Character(0x10, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_NE(AreaItemDropRecord(other, &first, 60, 1, 0, -1), record);
  EXPECT_EQ(records(), 2);
  AreaItemForget(other);
  EXPECT_EQ(records(), 1);
  EXPECT_EQ(AreaItemDropRecord(carrier, &moved, 20, 10, 0, -1), -1);  // not persistent
  Build();
  AreaDropRestore();
  const AreaRecord* a = AreaFirst();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AreaNext(a), nullptr);
  EXPECT_EQ(AreaU16(a, AREA_ITEM_COUNT), 2);
  EXPECT_LE(std::fabs(AreaVec(a, AREA_ITEM_POSITION).x - moved.x), 10.0f);
  // Paired again after the room was built, then forgotten: the record goes.
  AreaDropTableClear();
  ASSERT_GE(AreaItemDropRecord(carrier, &first, 60, 1, 0, -1), 0);
  AreaItemForget(carrier);
  EXPECT_EQ(records(), 0);
}

TEST_F(AreaItemsTest, AnItemBehindAWallAtEveryHeightOffersNoPrompt) {
  AreaDef item = Item(1, 20, 10);
  item.data.back() = {AREA_ITEM_STATE, U8(0)};
  item.data[0] = {AREA_ITEM_POSITION, F32s({0.0f, 0.0f, 1000.0f, 1.0f})};
  item.z = 1000.0f, item.radius = 1500.0f;
  Build({}, {item});
  AreaRoomStart();
  Place(player_, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  AreaUpdate();
  EXPECT_EQ(g_ActionPrompts.count, 1);
  ActionPromptReset(g_ActionPrompts);
  // A wall across z = 500, 5,000 high, in the enemy-only system.
  const Vec4 origin{-3000.0f, -1000.0f, 500.0f, 1.0f}, turn{};
  const Vec4 corners[4] = {{0, 0, 0, 1}, {6000, 0, 0, 1}, {6000, 0, 1, 1}, {0, 0, 1, 1}};
  ASSERT_NE(HitObjCreateProc(&HitSysEat, &origin, &turn, corners, 5000.0f, 0, 0), nullptr);
  AreaUpdate();
  EXPECT_EQ(g_ActionPrompts.count, 0);
  EXPECT_EQ(AreaIsTouched(129), 0);
}

TEST_F(AreaItemsTest, OutOfRangeNumbersSwitchTheItemOff) {
  Build({}, {Item(1, 20, 1, 10), Item(2, 20, 1, 2, 200)});
  EXPECT_EQ(AreaIsEnabled(129), 0);
  EXPECT_EQ(AreaIsEnabled(130), 0);
  EXPECT_NE(std::string(RoomBlockLastError()).find("ITA block"), std::string::npos);
}

}  // namespace

}  // namespace scenario_area_area_items_test
