// Room 0x303: the topple of set object 11 onto entry 36, the swing that stops at 2.83, the music once
// and the later entries' end state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r303_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x303;
constexpr uint32_t kToppled = Flag(0), kSwing = Flag(2), kMusic = Flag(3);

class R303 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;
    std::vector<scene_test::AreaDef> areas = {ScriptArea(3), ScriptArea(6)};
    for (uint8_t id : {5, 7, 8}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;  // the one-shots' prompts
      areas.push_back(a);
    }
    Build(areas);
    PlayerAway();
    SetObjects({{11}, {23}, {25}, {27}});
  }
  void Start(uint32_t flags) { St3Test::Start(kRoom, flags, {}, R303Init); }
};

// Area 3: entry 36 under set object 11 keeps its hit points for 60 frames and has none from the 61st;
// the object comes to rest at its place with its z turn capped at 1.57095.
TEST_F(R303, TheToppleKillsTheEnemyFromFrame61AndComesToRest) {
  EnemyBase* under = Placed(36, Vec4{-15000.0f, 0.0f, 12000.0f, 1.0f});
  ASSERT_NE(under, nullptr);
  under->hp = 100;
  Start(0);
  EXPECT_TRUE(Traced("ProgressFlagSet 74"));
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R303Frame, "RoomFlagSet 0", 3));
  EXPECT_TRUE(Traced("ActorFindEnemy 36 made"));
  EXPECT_NE(under->placeFlags & 0x1u, 0u);
  RoomFrames(R303Frame, 59);
  EXPECT_EQ(under->hp, 100) << "frame 60";
  RoomFrames(R303Frame, 1);
  EXPECT_EQ(under->hp, 0) << "frame 61";
  RoomFrames(R303Frame, 200);
  const ModelObject* o = SetObjGet(11);
  EXPECT_NEAR(o->position.x, -15576.0f, 0.5f);
  EXPECT_NEAR(o->position.z, 12168.0f, 0.5f);
  EXPECT_FLOAT_EQ(o->rotation.z, 1.57095f);
  EXPECT_NEAR(o->rotation.y, 0.1753f, 1e-3f);
}

// The swing climbs 0.09 a frame and stops exactly at 2.83, though its last step passes it.
TEST_F(R303, TheSwingStopsExactlyAt283) {
  Start(0);
  AreaTrigger(5);  // the prompt used
  RoomFrames(R303Frame, 60);
  EXPECT_NE(RoomGetState(kRoom)->flags & kSwing, 0u);
  EXPECT_TRUE(Traced("SndSeRequest 6 28"));
  EXPECT_TRUE(Traced("Swing 2.88")) << "the last step passes 2.83";
  EXPECT_FLOAT_EQ(SetObjGet(23)->rotation.y, 2.83f);
}

// Later entries: set object 11 at rest at once, with no sound, effect or enemy; the swing up at once;
// neither area 3 nor area 6 plays again.
TEST_F(R303, LaterEntriesShowTheEndStateAtOnce) {
  Start(kToppled | kSwing | kMusic);
  RoomFrames(R303Frame, 2);
  const ModelObject* o = SetObjGet(11);
  EXPECT_FLOAT_EQ(o->position.x, -15576.0f);
  EXPECT_FLOAT_EQ(o->rotation.z, 1.57095f);
  EXPECT_FLOAT_EQ(SetObjGet(23)->rotation.y, 2.83f);
  for (int area : {3, 6}) {
    PlayerTo(At(area));
    RoomFrames(R303Frame, 3);
  }
  EXPECT_FALSE(Traced("ActorFindEnemy 36 made"));
  EXPECT_FALSE(Traced("SndSeRequest 6 2"));
  EXPECT_FALSE(Traced("BgmPlay"));
  EXPECT_EQ(Calls("RoomFault"), 0);
}

}  // namespace

}  // namespace room_st3_r303_test
