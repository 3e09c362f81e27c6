// Rooms 0x519 and 0x51a: r519's ambush once (entries 121 to 123 one frame apart) and its scenery model
// rebuilt at every entry; r51a's scene once from area 3, then area 4 on and the door shut, at once on
// a later entry; the scene names registered at every entry, the first registration of a name kept.
#include <gtest/gtest.h>

#include "prog/object/etc/etc_slots.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_system.h"
#include "room/st5/duel_fixture.h"

namespace room_st5_r519_test {

namespace {

using room_test::Flag;

class R519 : public room_test::DuelTest {
 protected:
  void Start519(uint32_t flags, const Bytes& file = room_test::R519File()) {
    Fresh(0x519);
    Build({ScriptArea(5), PresenceArea(2)});
    SetObjectsAt({15});
    Entries({121, 122, 123});
    PlayerAway();
    St3Test::Start(0x519, flags, file, R519Init);
  }
  void Start51a(uint32_t flags, bool door = true) {
    Fresh(0x51a);
    Build({ScriptArea(3), PresenceArea(4)});
    PlayerAway();
    EtcReset();
    door_ = door ? DoorAt(0) : nullptr;
    St3Test::Start(0x51a, flags, room_test::BlocksFile(4, {}), R51aInit);
  }
  EnemyBase* door_ = nullptr;
};

TEST_F(R519, TheAmbushOnceAndTheSceneryAtEveryEntry) {
  g_SystemWork->roomFlags2 = 0;
  Start519(0);
  EXPECT_NE(g_SystemWork->roomFlags2 & 0x200000u, 0u) << "flag 42 of the room-load flags at every entry";
  EXPECT_EQ(Count("SetObjCreate"), 1);
  EXPECT_TRUE(Traced("EffSpawn 1 1"));
  EXPECT_EQ(AreaIsEnabled(2), 0);
  PlayerTo(At(5));
  RoomFrames(R519Frame, 1);
  EXPECT_EQ(CreatedOf({121, 122, 123}), (std::vector<int>{121}));
  RoomFrames(R519Frame, 3);
  EXPECT_EQ(CreatedOf({121, 122, 123}), (std::vector<int>{121, 122, 123})) << "one frame apart";
  EXPECT_NE(Flags() & Flag(0), 0u);
  Start519(Flag(0));
  PlayerTo(At(5));
  RoomFrames(R519Frame, 3);
  EXPECT_TRUE(CreatedOf({121, 122, 123}).empty()) << "no callback on area 5";
  EXPECT_EQ(Count("SetObjCreate"), 1) << "the scenery rebuilt";
  Start519(0, room_test::R519File({27}));
  EXPECT_EQ(Count("RoomFault blocks 27 and 28"), 1);
}

TEST_F(R519, R51aPlaysItsSceneOnceThenShutsTheDoor) {
  Start51a(0);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_EQ(Count("FbTexSlotAllocMode"), 2);
  PlayerTo(At(3));
  RoomFrames(R51aFrame, 5);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r325s00.evd"));
  EXPECT_NE(Flags() & Flag(0), 0u);
  EXPECT_EQ(AreaIsEnabled(4), 1);
  EXPECT_EQ(Count("EmDoorClose"), 1);
  EXPECT_FLOAT_EQ(player_->position.x, 5012.0f) << "placed at the scene's end";
  EXPECT_FLOAT_EQ(player_->position.z, 3984.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, -1.73f);
  Start51a(Flag(0));
  EXPECT_EQ(AreaIsEnabled(4), 1);
  EXPECT_EQ(Count("EmDoorClose"), 1) << "shut at once";
  PlayerTo(At(3));
  RoomFrames(R51aFrame, 5);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r325s00.evd"));
}

// Without a door at EtcModel instance 0 the scene's end and a later entry shut nothing.
TEST_F(R519, R51aWithoutItsDoorShutsNothing) {
  for (uint32_t flags : {0u, Flag(0)}) {
    SCOPED_TRACE(flags);
    Start51a(flags, false);
    PlayerTo(At(3));
    RoomFrames(R51aFrame, 5);
    EXPECT_EQ(AreaIsEnabled(4), 1);
    EXPECT_FALSE(Traced("EmDoorClose"));
  }
}

// "evt_r325s00_func" is r51a's at every entry; a name registered before keeps its first function.
TEST_F(R519, R51aRegistersItsSceneNamesAndTheFirstRegistrationHolds) {
  static int calls = 0;
  for (const char* name : {"evt_r325s00_func", "evt_r325s99_func"}) EvtUnregisterFunc(name);
  EvtRegisterFunc("evt_r325s99_func", [](EventInstance*, uint32_t) { ++calls; });
  Start51a(0);
  EvtSceneFunc own = nullptr, kept = nullptr;
  EXPECT_TRUE(EvtFindFunc(&own, "evt_r325s00_func"));
  ASSERT_TRUE(EvtFindFunc(&kept, "evt_r325s99_func"));
  kept(nullptr, 0);
  EXPECT_EQ(calls, 1) << "the earlier registration kept";
}

}  // namespace

}  // namespace room_st5_r519_test
