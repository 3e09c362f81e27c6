// Room 0x325: two render-texture slots of mode 2 on every entry; area 3's scene once (flag 0, the area
// off, the player placed); both scene names registered.
#include <gtest/gtest.h>

#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/target/render_tex.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3j_files.h"

namespace room_st3_r325_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x325;
constexpr uint32_t kPlayed = Flag(0);

class R325 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    RenderTexReset();
    St3Test::TearDown();
  }
  void Start(uint32_t flags) {
    ClearScene();
    RenderTexReset();
    Build({ScriptArea(3, false)});
    PlayerAway();
    St3Test::Start(kRoom, flags, room_test::St3jPlainFile(), R325Init);
  }
  static int SlotsOfMode2() {
    int n = 0;
    for (int i = 0; i < RENDER_TEX_SLOTS; ++i)
      if (RenderTexSlot* s = RenderTexSlotGet(i); s && s->active && s->mode == 2) ++n;
    return n;
  }
};

// Both slots are taken whether or not the scene has played.
TEST_F(R325, TwoTextureSlotsOnEveryEntry) {
  for (uint32_t flags : {0u, kPlayed}) {
    SCOPED_TRACE(flags);
    Start(flags);
    EXPECT_EQ(SlotsOfMode2(), 2);
    EvtSceneFunc scene = nullptr;
    EXPECT_TRUE(EvtFindFunc(&scene, "evt_r325s00_func"));
    EXPECT_TRUE(EvtFindFunc(&scene, "evt_r325s99_func"));
  }
}

// The scene plays once: flag 0 set, area 3 off, the player at its end point; entered again, the area is
// not armed and nothing plays.
TEST_F(R325, TheSceneOnceOnArea3) {
  Start(0);
  AreaTrigger(3);
  RoomFrames(R325Frame, 3);
  EXPECT_EQ(Count("EvtPlay event/evd/r325s00.evd"), 1);
  EXPECT_NE(RoomGetState(kRoom)->flags & kPlayed, 0u);
  EXPECT_EQ(AreaIsEnabled(3), 0);
  EXPECT_NEAR(player_->position.x, 12050.1f, 0.1f);
  EXPECT_NEAR(player_->rotation.y, -1.52009f, 1e-4f);
  AreaEnable(3, 1);
  AreaTrigger(3);
  RoomFrames(R325Frame, 3);
  EXPECT_EQ(Count("EvtPlay event/evd/r325s00.evd"), 1) << "the flag holds it";

  Start(kPlayed);
  AreaTrigger(3);
  RoomFrames(R325Frame, 3);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r325s00.evd"));
}

}  // namespace

}  // namespace room_st3_r325_test
