// Room 0x203: the layouts by the game variant and progress flag 15, the wave that brings area 2 to
// four, the patrols' first points, the music watcher's range and engagement, the key's lock, later
// entries, and a missing or wrong-class door.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "prog/menu/item/item_inventory.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r203_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x203;
using room_test::Flag;
constexpr uint32_t kStatPartner = 101;

class R203 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    g_SystemWork->game.enemySetList = 2;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    GameProgressFlagClear(15);
    StatFlagClear(kStatPartner);
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    g_SystemWork->game.enemySetList = 0;
    g_SystemWork->game.normalDifficulty = 0;
    GameProgressFlagClear(15);
    StatFlagClear(kStatPartner);
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev{ScriptArea(1), ScriptArea(3), PresenceArea(6)};
    scene_test::AreaDef zone = PresenceArea(2);
    zone.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
    zone.radius = 3000.0f;
    aev.push_back(zone);
    for (uint8_t id : {7, 8}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;
      aev.push_back(a);
    }
    scene_test::AreaDef wave = ItemArea(138);
    wave.kind = AREA_KIND_SCRIPT;
    wave.trigger = 0;  // taken by the test's AreaTrigger
    Build(aev, {wave});
  }
  void Start(bool variant, bool patrols, uint32_t flags = 0) {
    g_SystemWork->game.normalDifficulty = variant ? 1 : 0;
    if (patrols) GameProgressFlagSet(15);
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R203Init);
  }
};

TEST_F(R203, TheLayoutsByTheGameVariantAndProgressFlag15) {
  struct Case {
    bool variant, patrols;
    bool lockOpen, area6On;
    int tasks;  // the scripts started at the set-up
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {false, false, true, true, 1, {}},                               // the music only
      {true, false, false, false, 3, {}},                              // the key, the scout, the music
      {false, true, true, true, 1, {"ActorFindEnemy 39 made", "ActorFindEnemy 41 made"}},
      {true, true, false, false, 5,
       {"Patrol 0 to point 1", "Patrol 1 to point 2", "Patrol 2 to point 0", "ActorFindEnemy 39 made"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.patrols));
    Trace().clear();
    Areas();
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    GameProgressFlagClear(15);
    g_SystemWork->game.currentRoom = kRoom;
    for (int entry : {39, 41}) SetEntry(entry);
    for (int entry : {52, 53, 54}) Placed(entry, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40);
    Start(c.variant, c.patrols, Flag(3));
    RoomFrames(R203Frame, 2);
    EXPECT_EQ(RoomDoorUnlockIs(14), c.lockOpen);
    EXPECT_EQ(AreaIsEnabled(6) != 0, c.area6On);
    EXPECT_EQ(Calls("RoomTaskStart"), c.tasks);
    for (const std::string& line : c.lines) EXPECT_TRUE(Traced(line)) << line;
    if (!c.patrols) {
      EXPECT_EQ(Calls("ActorFindEnemy"), 0);
    }
    if (!c.variant) {
      EXPECT_TRUE(Traced("RoomFault no door at instance 5"));
    }
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int entry : {39, 41, 52, 53, 54}) g_SystemWork->game.enemySet[entry][0] = 0;
  }
}

// The garrison's units in area 2 at the pickup decide how many of entries 75 to 78 come.
TEST_F(R203, TheWaveBringsArea2UpToFour) {
  for (int inZone : {0, 1, 3, 4, 6}) {
    SCOPED_TRACE(inZone);
    Trace().clear();
    Areas();
    GameProgressFlagClear(15);
    g_SystemWork->game.currentRoom = kRoom;
    const int entries[7] = {70, 71, 72, 55, 57, 58, 59};
    for (int k = 0; k < 7; ++k) {
      const Vec4 at = k < inZone ? Vec4{At(2).x + 100.0f * static_cast<float>(k), 0.0f, 0.0f, 1.0f}
                                 : Vec4{0.0f, 0.0f, 90000.0f + 100.0f * static_cast<float>(k), 1.0f};
      Placed(entries[k], at, 0x40);
    }
    for (int entry = 75; entry <= 78; ++entry) SetEntry(entry);
    for (int entry : {68, 69}) SetEntry(entry);
    Start(true, false, Flag(3));
    AreaTrigger(7);  // set object 23 opened: its item (area 138) shows
    RoomFrames(R203Frame, 100);
    ASSERT_NE(AreaIsEnabled(138), 0);
    RoomFrames(R203Frame, 1);  // area 2 counts its units
    AreaTrigger(138);          // the pickup
    RoomFrames(R203Frame, 2);
    const int more = inZone >= 4 ? 0 : 4 - inZone;
    EXPECT_TRUE(Traced("Reinforce " + std::to_string(inZone) + " in area 2, " + std::to_string(more) + " more"));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(EmFindBySetNo(75 + k) != nullptr, k < more) << 75 + k;
    EXPECT_NE(EmFindBySetNo(68), nullptr);
    EXPECT_NE(EmFindBySetNo(69), nullptr);
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int entry = 50; entry <= 80; ++entry) g_SystemWork->game.enemySet[entry][0] = 0;
    PlayerAway();
  }
}

// The garrison's slots 2, 3, 4 and 6 go on by their place in that list: the 1st and 3rd to the front,
// the 2nd and 4th to the gathering point, whether or not slot 3 (entry 71) is still there.
TEST_F(R203, TheWaveSendsTheGarrisonOnByItsPlaceInTheList) {
  for (int entry : {70, 72, 55, 57, 58, 59}) Placed(entry, Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, 0x40);  // no 71
  for (int entry : {68, 69}) SetEntry(entry);
  Start(true, false, Flag(3));
  AreaTrigger(7);
  RoomFrames(R203Frame, 100);
  AreaTrigger(138);
  RoomFrames(R203Frame, 2);
  EXPECT_TRUE(Traced("Send 2 to -52300 3166 8840 value 13"));
  EXPECT_FALSE(Traced("Send 3 to -58190 3156 9560 value 13"));
  EXPECT_TRUE(Traced("Send 4 to -52300 3166 8840 value 13"));
  EXPECT_TRUE(Traced("Send 6 to -58190 3156 9560 value 13"));
}

TEST_F(R203, TheMusicPlaysForAnEngagedFighterWithin30000) {
  struct Case {
    float distance;
    bool engaged, music;
  };
  for (const Case& c : {Case{10000.0f, true, true}, Case{29990.0f, true, true}, Case{30010.0f, true, false},
                        Case{5000.0f, false, false}}) {
    SCOPED_TRACE(c.distance);
    Trace().clear();
    Start(false, false, Flag(3));
    PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    EmCommon* fighter = Fighter(Vec4{c.distance, 0.0f, 0.0f, 1.0f}, c.engaged);
    ASSERT_NE(fighter, nullptr);
    RoomFrames(R203Frame, 2);
    EXPECT_EQ(Traced("BgmRoomPlay"), c.music);
    g_EnemyPool.Release(fighter);
    RoomFrames(R203Frame, 2);
    EXPECT_EQ(Traced("BgmRoomStop"), c.music);  // none near any more: the music stops once
    EvtTaskKillAll();
  }
}

TEST_F(R203, Item167OpensLock14AndDetachesTheLockedDoorsMessage) {
  Start(true, false, Flag(3));
  PlayerTo(At(1));
  RoomFrames(R203Frame, 2);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0});  // message 0 with room sound 3
  const auto& sounds = scene_test::Recorded().sounds;
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), std::pair<int, int>{6, 3}), sounds.end());
  PlayerAway();
  g_ItemInventory.used = 167;
  RoomFrames(R203Frame, 3);
  EXPECT_TRUE(RoomDoorUnlockIs(14));
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{0, 1}));
}

TEST_F(R203, TheFirstEntryBringsThePartnerOnceAndTheSceneIsPlayedOnce) {
  Start(false, false);
  EXPECT_TRUE(Traced("ScePlayerPortGet().PartnerSpawn"));
  EXPECT_NE(StatFlagTest(kStatPartner), 0);
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R203Frame, "GameSnapshotSave", 10));
  EXPECT_TRUE(Traced("RoomFlagSet 3"));
  EXPECT_FLOAT_EQ(player_->rotation.y, -2.45f);
  // Later entries: no partner again, no scene, the doors open at once.
  EvtTaskKillAll();
  Trace().clear();
  Areas();
  SetObjects({{23}, {26}, {27}});
  g_SystemWork->game.doorUnlockFlags[0] |= Flag(14);
  Start(true, false, Flag(3) | Flag(4) | Flag(6));
  PlayerTo(At(3));
  RoomFrames(R203Frame, 3);
  EXPECT_FALSE(Traced("ScePlayerPortGet().PartnerSpawn"));
  EXPECT_FALSE(Traced("RoomFlagSet 3"));
  EXPECT_EQ(Calls("RoomTaskStart"), 2);  // the scout and the music; the lock is open
}

TEST_F(R203, AWrongClassDoorIsALineAndLeavesTheLockAsTheVariantSays) {
  EnemyBase* unit = Character(0x5B, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
  scenario_test::Bytes record(64, 0);
  scenario_test::PutLE16(record, ETS_TYPE, 14);  // a lever's record
  scenario_test::PutLE16(record, ETS_INSTANCE, 5);
  EtcSlotRecord(5, record.data(), unit);
  Start(false, false, Flag(3));
  EXPECT_TRUE(Traced("RoomFault no door at instance 5"));
  EXPECT_FALSE(Traced("EmDoorClose"));
  EXPECT_TRUE(RoomDoorUnlockIs(14));
}

}  // namespace

}  // namespace room_st2_r203_test
