// Room 0x20f: the gate scene's end state (played, skipped, re-entered) with its collision, the lever's
// steps, lock 85 once door 15's bar is gone, the waves by their zones and the patrol group's losses,
// and the rooms without an enemy script (list 4 with its recorded kill, the partner along).
#include <gtest/gtest.h>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r20f_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x20f;
constexpr int kEntries[] = {15, 220, 223, 224, 225, 226, 229, 230, 233, 234, 235, 236, 237};
constexpr int kGroup[] = {220, 223, 224, 225, 226};
constexpr float kHalfPi = 1.5707964f;

class R20f : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    GameProgressFlagClear(35);
    StatFlagClear(101);
    g_SystemWork->game.normalDifficulty = 1;
    Build({ScriptArea(5), ScriptArea(8, false), FlagArea(64), FlagArea(65)}, {});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = 0;
    GameProgressFlagClear(35);
    StatFlagClear(101);
    St2Test::TearDown();
  }
  void Start(uint32_t flags = 0, const room_test::Bytes& file = room_test::R20fFile()) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : kEntries) SetEntry(n);
    SetObjects({{16}, {24}, {25}});
    St2Test::Start(kRoom, flags, file, R20fInit);
  }
  // The enabled collision objects of the main system and of the enemy-only walls.
  static std::vector<int> Collision() {
    std::vector<int> on;
    for (HitSystem* s : {&HitSysSat, &HitSysEat}) {
      int n = 0;
      for (BaseObject* u = s->LiveHead(); u; u = u->next) n += HitObjTakesPart(static_cast<HitObject*>(u)) ? 1 : 0;
      on.push_back(n);
    }
    return on;
  }
  // Frames with the player in the flag area of a zone, then out of it.
  void InZone(uint32_t flag, int frames) {
    PlayerTo(FlagAt(flag));
    RoomFrames(R20fFrame, frames);
    PlayerAway();
    RoomFrames(R20fFrame, 1);
  }
  static void GroupActive() {
    for (int n : kGroup)
      if (EnemyBase* e = EmFindBySetNo(n)) e->stateBits |= 1u << 5;
  }
};

// The lever climbs by pi / 45 to exactly pi / 2; the gate by 50 a frame; and however the scene ends
// (played, skipped, or a later entry) the gate stands at 3500 with the open collision.
TEST_F(R20f, TheGateEndsOpenWhetherPlayedSkippedOrReentered) {
  enum Way { kPlayed, kSkipped, kReentered };
  for (Way way : {kPlayed, kSkipped, kReentered}) {
    SCOPED_TRACE(static_cast<int>(way));
    TearDown();
    SetUp();
    Start(way == kReentered ? Flag(1) : 0);
    if (way != kReentered) {
      EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 0.0f);
      EXPECT_EQ(Collision(), (std::vector<int>{1, 0}));
      PlayerTo(At(5));
      ASSERT_TRUE(FramesUntil(R20fFrame, "RoomFlagSet 1", 5));
      RoomFrames(R20fFrame, 2);
      const float z = SetObjGet(25)->rotation.z;
      EXPECT_GT(z, 0.0f);
      EXPECT_LT(z, 0.3f);
    }
    if (way == kPlayed) {
      ASSERT_TRUE(FramesUntil(R20fFrame, "EffSpawn 1 0", 60));
      EXPECT_FLOAT_EQ(SetObjGet(25)->rotation.z, kHalfPi);
      ASSERT_TRUE(FramesUntil(R20fFrame, "SndSeRequest 6 1", 80));
      RoomFrames(R20fFrame, 10);
      EXPECT_FLOAT_EQ(std::fmod(SetObjGet(24)->position.y, 50.0f), 0.0f);
      EXPECT_GT(SetObjGet(24)->position.y, 0.0f);
      ASSERT_TRUE(FramesUntil(R20fFrame, "SndSeRequest 6 2", 70));
      RoomFrames(R20fFrame, 3);
    } else if (way == kSkipped) {
      EvtSkip();
      RoomFrames(R20fFrame, 3);
      EXPECT_FALSE(Traced("SndSeRequest 6 2"));
    } else {
      RoomFrames(R20fFrame, 3);
      EXPECT_EQ(AreaIsEnabled(5) && Calls("SceEventLock"), 0) << "area 5 has no scene";
    }
    EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 3500.0f);
    EXPECT_FLOAT_EQ(SetObjGet(25)->rotation.z, kHalfPi);
    EXPECT_EQ(Collision(), (std::vector<int>{2, 2}));
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
  }
}

TEST_F(R20f, Lock85IsSetOnceTheBarOfDoor15IsGoneAndMissingMeshesAreFaults) {
  EnemyBase* door = DoorAt(15);
  Start(0, room_test::R20fFile({14}));
  EXPECT_TRUE(Traced("RoomFault collision block 14 entry 2"));
  EXPECT_TRUE(Traced("RoomFault collision block 14 entry 1"));
  RoomFrames(R20fFrame, 3);
  ASSERT_TRUE(EmDoorHasBar(door));
  EXPECT_FALSE(RoomDoorUnlockIs(85));
  DoorDropBarricades(DoorOf(door));
  RoomFrames(R20fFrame, 2);
  EXPECT_TRUE(RoomDoorUnlockIs(85));
}

// With the gate up: zone 64 brings wave B at once and wave C only at the first frame with three of the
// patrol group down; zone 65's wave A may come last. Each comes once.
TEST_F(R20f, TheWavesComeByTheirZonesAndThePatrolGroupsLosses) {
  Start(Flag(1));
  RoomFrames(R20fFrame, 3);
  for (int n : kGroup) ASSERT_NE(EmFindBySetNo(n), nullptr) << n;
  for (int n : {229, 230, 233, 234, 237}) EXPECT_EQ(EmFindBySetNo(n), nullptr) << n;
  GroupActive();
  InZone(64, 3);
  EXPECT_TRUE(Traced("RoomFlagSet 3"));
  EXPECT_NE(EmFindBySetNo(233), nullptr);
  EXPECT_NE(EmFindBySetNo(234), nullptr);
  EXPECT_EQ(EmFindBySetNo(237), nullptr);
  Deactivate(EmFindBySetNo(220));
  Deactivate(EmFindBySetNo(223));
  InZone(64, 3);
  EXPECT_EQ(EmFindBySetNo(237), nullptr) << "two down are not enough";
  Deactivate(EmFindBySetNo(225));
  RoomFrames(R20fFrame, 3);
  EXPECT_EQ(EmFindBySetNo(237), nullptr) << "wave C wants the zone as well";
  InZone(64, 2);
  EXPECT_NE(EmFindBySetNo(237), nullptr);
  EXPECT_EQ(EmFindBySetNo(229), nullptr);
  InZone(65, 2);
  EXPECT_TRUE(Traced("SndSeRequest 6 3"));
  EXPECT_NE(EmFindBySetNo(229), nullptr);
  EXPECT_NE(EmFindBySetNo(230), nullptr);
  InZone(65, 2);
  InZone(64, 2);
  for (int n : {2, 3, 4}) EXPECT_EQ(Count("RoomFlagSet " + std::to_string(n)), 1) << n;
  EXPECT_EQ(Count("SndSeRequest 6 3"), 1);
}

TEST_F(R20f, BeforeTheGateTheZonesBringNoWave) {
  Start();
  RoomFrames(R20fFrame, 3);
  GroupActive();
  InZone(64, 3);
  InZone(65, 3);
  for (int n : {229, 233, 237}) EXPECT_EQ(EmFindBySetNo(n), nullptr) << n;
}

// List 4 (progress flag 35) and the partner along: no enemy script; a recorded kill of set number 219
// under list 3 takes entry 15's enabled bit; the partner hides set object 16 and area 8.
TEST_F(R20f, WithoutListThreeOrWithThePartnerNoEnemyScriptRuns) {
  struct Case {
    bool list4, partner;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.list4);
    TearDown();
    SetUp();
    if (c.list4) GameProgressFlagSet(35);
    if (c.partner) StatFlagSet(101);
    g_SystemWork->game.currentRoom = kRoom;
    EmSetKillBitSet(219, 3);
    Start(Flag(1));
    RoomFrames(R20fFrame, 3);
    InZone(64, 2);
    for (int n : kGroup) EXPECT_EQ(EmFindBySetNo(n), nullptr) << n;
    EXPECT_EQ(EmSetEntryIsEnabled(15) == 0, c.list4);
    EXPECT_EQ((SetObjGet(16)->flags & UNIT_DATA_BOUND) != 0, !c.partner);
    EXPECT_EQ(AreaIsEnabled(8) != 0, !c.partner);
  }
}

}  // namespace

}  // namespace room_st2_r20f_test
