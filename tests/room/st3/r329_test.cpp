// Room 0x329: the first visit's scene and the end state it leaves (partner at the player's side, sound
// set 1, emitters on, the moved scenery back at its records' places, the end-state objects and
// effects); a return visit's end state at once with the emitters untouched; the double door; the scene
// names registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/objem/door/em_door.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3k_files.h"

namespace room_st3_r329_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x329;

class R329 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
    InRoom(kRoom);
  }
  void TearDown() override {
    for (uint32_t n : {103u, 111u}) RoomDoorUnlockOff(n);
    StatFlagClear(101);
    StatFlagClear(52);
    GameProgressFlagClear(65);
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  // The room's set objects: 41 to 44 at places and turns of their own, the others plain.
  void Start(uint32_t flags) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    std::vector<scene_test::SetRecord> records;
    for (uint8_t n : {41, 42, 43, 44, 46, 47, 48, 49, 50, 51}) {
      scene_test::SetRecord r;
      r.index = n, r.x = 100.0f * n, r.y = -50.0f, r.z = 3000.0f, r.ry = 0.01f * n;
      records.push_back(r);
    }
    SetObjects(records);
    PlayerAway();
    St3Test::Start(kRoom, flags, room_test::St3kFile(), R329Init);
  }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static std::vector<bool> ShownOf(const std::vector<int>& objects) {
    std::vector<bool> out;
    for (int n : objects) out.push_back(Shown(n));
    return out;
  }
  static bool Effect(int number) {
    for (const auto& e : scene_test::Recorded().effects)
      if (e == std::pair<int, int>{1, number}) return true;
    return false;
  }

  scene_test::Recorder ports_;
};

// First visit: status flag 101, the scene's start state (48 and 49 shown, 46 and 47 hidden, emitters
// off). The scene: locks 103 and 111 closed, progress flag 65, status flag 52 cleared, the player and the
// partner at one place and turn, sound set 1 with both ambience streams and the emitters on, 41 to 44
// back at their records' places after the scene moved them, and the end state with effects 3 and 4.
TEST_F(R329, TheFirstVisitPlaysTheSceneAndLeavesItsEndState) {
  for (uint32_t n : {103u, 111u}) RoomDoorUnlockOn(n);
  StatFlagSet(52);
  Start(0);
  Partner(Vec4{0.0f, 0.0f, -60000.0f, 1.0f});
  EXPECT_TRUE(StatFlagTest(101));
  EXPECT_EQ(ShownOf({48, 49, 46, 47}), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(Lines("SndEmitterEnable"), (std::vector<std::string>{"SndEmitterEnable 0 0", "SndEmitterEnable 1 0"}));
  EXPECT_TRUE(Traced("ReadModuleGet"));
  for (int n : {41, 44}) {
    const Vec4 away{9000.0f, 9000.0f, 9000.0f, 1.0f}, turn{1.0f, 2.0f, 3.0f, 0.0f};
    ModelSetPos(SetObjGet(n), &away);
    ModelSetRot(SetObjGet(n), &turn);
  }
  RoomFrames(R329Frame, 4);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r329s00.evd"));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_FALSE(RoomDoorUnlockIs(103));
  EXPECT_FALSE(RoomDoorUnlockIs(111));
  EXPECT_TRUE(GameProgressFlagTest(65));
  EXPECT_FALSE(StatFlagTest(52));
  ASSERT_NE(g_PlayerUnit, nullptr);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, -1890.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.y, -922.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->rotation.y, -1.5f);
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.z, -662.0f);
  EXPECT_FLOAT_EQ(g_PartnerUnit->rotation.y, -1.5f);
  EXPECT_TRUE(Traced("ScePlayerPortGet().PartnerSpawn"));
  EXPECT_TRUE(Traced("PartnerCommand 1"));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  EXPECT_EQ(Calls("SndAmbienceStart"), 2);
  EXPECT_TRUE(Traced("SndEmitterEnable 0 1"));
  EXPECT_TRUE(Traced("SndEmitterEnable 1 1"));
  for (int n : {41, 44}) {
    SCOPED_TRACE(n);
    EXPECT_FLOAT_EQ(SetObjGet(n)->position.x, 100.0f * n);
    EXPECT_FLOAT_EQ(SetObjGet(n)->position.y, -50.0f);
    EXPECT_FLOAT_EQ(SetObjGet(n)->rotation.x, 0.0f);
    EXPECT_FLOAT_EQ(SetObjGet(n)->rotation.y, 0.01f * n);
  }
  EXPECT_EQ(ShownOf({48, 49, 43, 46, 47, 50, 51}),
            (std::vector<bool>{false, false, false, true, true, true, true}));
  EXPECT_TRUE(Effect(3));
  EXPECT_TRUE(Effect(4));
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// A return visit: the end state at once, no scene, no status flag 101, the emitters left alone.
TEST_F(R329, AReturnVisitShowsTheEndStateAtOnce) {
  Start(Flag(0));
  RoomFrames(R329Frame, 4);
  EXPECT_EQ(ShownOf({48, 49, 43, 46, 47}), (std::vector<bool>{false, false, false, true, true}));
  EXPECT_TRUE(Effect(3));
  EXPECT_TRUE(Effect(4));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r329s00.evd"));
  EXPECT_FALSE(StatFlagTest(101));
  EXPECT_EQ(Calls("SndEmitterEnable"), 0);
  EXPECT_FALSE(Faulted());
}

// Doors 0 and 1 become one double door only when both exist; both scene names are registered, the
// first under room 0x51d's name that the scene's header gives.
TEST_F(R329, TheDoubleDoorAndTheSceneNames) {
  for (int doors : {2, 1, 0}) {
    SCOPED_TRACE(doors);
    EtcReset();
    EnemyBase* door0 = doors >= 1 ? DoorAt(0) : nullptr;
    EnemyBase* door1 = doors >= 2 ? DoorAt(1) : nullptr;
    Start(Flag(0));
    EXPECT_EQ(Traced("EmDoorLinkPair"), doors == 2);
    if (door0) {
      EXPECT_EQ(DoorOf(door0)->pairedLeaf.Get(), door1);
    }
  }
  EvtSceneFunc scene = nullptr;
  EXPECT_TRUE(EvtFindFunc(&scene, "evt_r329s00_51d_func"));
  EXPECT_TRUE(EvtFindFunc(&scene, "evt_r329s99_func"));
}

}  // namespace

}  // namespace room_st3_r329_test
