// Room 0x321: the first-visit scene of area 2 (flag 0 and progress flag 64 before it plays, the
// player's places after it, the call, the prop, entries 103 to 106), the prop rebuilt at once on a
// return visit with set object 15 hidden, the scene's end hiding set object 15, flag 42 of the room-load
// system words on every entry, and the prop's absent blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/object/common/obj_kinds.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3j_files.h"

namespace room_st3_r321_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x321;
constexpr uint32_t kPlayed = Flag(0);
constexpr uint32_t kSysFlag42 = 0x200000u;  // of the second room-load system word

class R321 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(64);
    St3Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    while (ModelObject* made = Prop()) ObjRelease(&g_SetObjPool, made);  // the last case's prop
    g_SystemWork->roomFlags2 = 0;
    Build({ScriptArea(2)});
    PlayerAway();
    SetObjectsAt({15});
    for (int n = 103; n <= 106; ++n) SetEntry(n);
    St3Test::Start(kRoom, flags, room_test::R321File(absent), R321Init);
  }
  // The set object the room made (a live one of the pool besides set object 15), or null.
  static ModelObject* Prop() {
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
      if (auto* o = static_cast<ModelObject*>(u); o->id == 2 && o != SetObjGet(15)) return o;
    return nullptr;
  }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static void ExpectProp() {
    ModelObject* prop = Prop();
    ASSERT_NE(prop, nullptr);
    EXPECT_NE(prop->volume.flags & OBJ_VOLUME_HELD, 0);
    EXPECT_NE(prop->flags & UNIT_FIXED_BOUND, 0u);
    EXPECT_NE(prop->flags & UNIT_PAUSE_RUNNER, 0u);
    EXPECT_NE(prop->motion.data, nullptr);
    EXPECT_EQ(prop->motion.speed, 0.0f) << "held until something runs it";
    EXPECT_EQ(Count("EffSpawn 1 1"), 1);
  }
};

// The scene: flag 0 and progress flag 64 before it plays, the player moved to his place after it, call
// 22, the prop with its effect, then entries 103 to 106 in order. Every entry sets flag 42.
TEST_F(R321, TheFirstVisitSceneMarksTheAllyGoneAndRaisesTheProp) {
  Start(0);
  EXPECT_NE(g_SystemWork->roomFlags2 & kSysFlag42, 0u);
  EXPECT_EQ(Prop(), nullptr);
  EXPECT_TRUE(Shown(15));
  PlayerTo(At(2));
  ASSERT_TRUE(FramesUntil(R321Frame, "ActorFindEnemy 106 made", 300)) << "after the call";
  EXPECT_NE(RoomGetState(kRoom)->flags & kPlayed, 0u);
  EXPECT_TRUE(GameProgressFlagTest(64));
  EXPECT_LT(Position("ProgressFlagSet 64"), Position("EvtPlay event/evd/r321s00.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r321s00.evd"), Position("SsCommCall"));
  EXPECT_FLOAT_EQ(player_->position.x, 38020.0f);
  EXPECT_FLOAT_EQ(player_->position.z, -39718.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 1.663f);
  ExpectProp();
  EXPECT_EQ(Lines("ActorFindEnemy"), (std::vector<std::string>{"ActorFindEnemy 103 made", "ActorFindEnemy 104 made",
                                                               "ActorFindEnemy 105 made", "ActorFindEnemy 106 made"}));
  EXPECT_FALSE(Faulted());
}

// The scene's end (phase 2) hides set object 15; its other phases leave it.
TEST_F(R321, TheScenesEndHidesSetObject15) {
  Start(0);
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r321s00_func"));
  EventInstance e{};
  for (uint8_t phase : {EVT_PHASE_START, EVT_PHASE_FRAME}) {
    e.phase = phase;
    scene(&e, 0);
    EXPECT_TRUE(Shown(15)) << int{phase};
  }
  e.phase = EVT_PHASE_END;
  scene(&e, 0);
  EXPECT_FALSE(Shown(15));
}

// A return visit: the prop and its effect at once, set object 15 hidden, area 2 not armed, flag 42 set.
TEST_F(R321, AReturnVisitRebuildsThePropAtOnce) {
  Start(kPlayed);
  EXPECT_NE(g_SystemWork->roomFlags2 & kSysFlag42, 0u);
  ExpectProp();
  EXPECT_FALSE(Shown(15));
  PlayerTo(At(2));
  RoomFrames(R321Frame, 3);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r321s00.evd"));
  EXPECT_FALSE(Traced("ActorFindEnemy 103 made"));
}

// Absent blocks: without the model no prop (one fault line naming both blocks); without
// the motion the prop stands still (the fault "motion block 29").
TEST_F(R321, AbsentPropBlocksSkipTheirStep) {
  Start(kPlayed, {27});
  EXPECT_EQ(Prop(), nullptr);
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault blocks 27 and 28"});
  Start(kPlayed, {29});
  ASSERT_NE(Prop(), nullptr);
  EXPECT_EQ(Prop()->motion.data, nullptr);
  EXPECT_TRUE(Traced("RoomFault motion block 29"));
}

}  // namespace

}  // namespace room_st3_r321_test
