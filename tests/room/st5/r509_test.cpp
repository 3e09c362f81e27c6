// Rooms 0x509 and 0x50a: r509's raised set object and its exit (the sounds stopped, the scene, chapter
// 21's end with exit area 14); r50a's walls broken once each by game-flag bits 0 to 3 (sound only for
// walls 0 and 1), the walls already broken opened at set-up in silence, the camera area and areas 4 and
// 5 following the type-0x2b count after the cut-in, and the cut-in's end where a skip ends it too.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "room/st3/st3mid_hold.h"
#include "room/st5/st5mid_fixture.h"
#include "room/st5/st5mid_files.h"
#include "world/camera/cam_blocks.h"

namespace room_st5_r509_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;

class R509 : public St5MidTest {};

TEST_F(R509, TheExitPlaysItsSceneAndEndsChapter21) {
  InRoom(0x509);
  SetObjectsAt({52});
  const float y = SetObjGet(52)->position.y;
  Build({PresenceArea(5), PresenceArea(10), PresenceArea(11), ScriptArea(13)});
  St3Test::Start(0x509, 0, room_test::SquareFile(), R509Init);
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, y + 3600.0f);
  EXPECT_NE(SetObjGet(52)->flags & UNIT_ACTIVE, 0u);
  for (int area : {5, 10, 11}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  PlayerTo(At(13));
  RoomFrames(R509Frame, 6);
  EXPECT_LT(Position("SndStopGameSe"), Position("EvtPlay event/evd/r509s00.evd"));
  EXPECT_EQ(Calls("SndStopCategory"), 2);
  EXPECT_TRUE(Traced("SceChapterEndB 21 14"));
}

class R50a : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    InRoom(0x50a);
    SetObjectsAt({4, 5, 6, 7, 14, 15, 16, 17, 18, 19, 35, 36});
  }
  void Start(uint32_t flags) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    Build({ScriptArea(1), ScriptArea(2), PresenceArea(4), PresenceArea(5), PresenceArea(10), ScriptArea(11),
           PresenceArea(131), PresenceArea(135), PresenceArea(136), PresenceArea(138), PresenceArea(172)});
    PlayerAway();
    St3Test::Start(0x50a, flags, room_test::R50aFile(), R50aInit);
  }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
};

// Each bit breaks its wall once: wall 0 and 1 with the breaker's sound and effect 5, walls 2 and 3 with
// effect 3 alone; the walls' set objects hidden and their collisions gone.
TEST_F(R50a, EachGameFlagBitBreaksItsWallOnce) {
  Start(0);
  EXPECT_EQ(Calls("HitObjCreate"), 8);
  EXPECT_EQ(AreaIsEnabled(131), 0);
  for (uint32_t n = 0; n < 4; ++n) FlagArraySet(n);
  RoomFrames(R50aFrame, 3);
  const std::vector<std::pair<int, int>> sounds{{8, 27}, {8, 27}};
  EXPECT_EQ(scene_test::Recorded().sounds, sounds);
  const std::vector<std::pair<int, int>> effects{{1, 5}, {1, 5}, {1, 3}, {1, 3}};
  EXPECT_EQ(scene_test::Recorded().effects, effects);
  EXPECT_EQ(RoomGetState(0x50a)->flags & 0xF0000000u, 0xF0000000u);
  for (int n : {4, 5, 6, 7, 14, 15, 16, 17, 18, 19}) EXPECT_FALSE(Shown(n)) << n;
  EXPECT_EQ(AreaIsEnabled(131), 1);
  EXPECT_EQ(AreaIsEnabled(172), 1);
  RoomFrames(R50aFrame, 3);
  EXPECT_EQ(scene_test::Recorded().effects.size(), 4u) << "once";
}

// Walls broken on an earlier visit open at set-up without sound or effect.
TEST_F(R50a, WallsBrokenEarlierOpenInSilence) {
  Start(Flag(0) | Flag(3));
  RoomFrames(R50aFrame, 2);
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
  EXPECT_TRUE(scene_test::Recorded().effects.empty());
  EXPECT_FALSE(Shown(4));
  EXPECT_FALSE(Shown(18));
  EXPECT_TRUE(Shown(6));
  EXPECT_EQ(AreaIsEnabled(131), 1);
  EXPECT_EQ(AreaIsEnabled(136), 0);
}

// After the cut-in the camera area (group 1, id 0) is alert (state 1) and areas 4 and 5 are off while
// type-0x2b enemies live; before it the camera area stays calm and the areas are left alone.
TEST_F(R50a, TheCameraAreaAndAreasFourAndFiveFollowTheBreakersAfterTheCutIn) {
  std::vector<uint8_t> camera = camtest::Block({camtest::AreaOf(1, 0, camtest::Square(-100, -100, 100, 100), -1)}, {});
  auto cameraState = [] {
    const CamData* d = g_CamController.data;
    return d ? static_cast<int>(CamAreaRead(d, CamEntryArea(d, CamEntryAt(d, 0))).state) : -1;
  };
  Start(0);
  CamDataInstall(camera.data(), static_cast<uint32_t>(camera.size()));
  LiveOfType(0x2b, 1);
  RoomFrames(R50aFrame, 2);
  EXPECT_EQ(AreaIsEnabled(4), 1);
  EXPECT_EQ(cameraState(), 0);
  Start(Flag(6));
  CamDataInstall(camera.data(), static_cast<uint32_t>(camera.size()));
  LiveOfType(0x2b, 1);
  RoomFrames(R50aFrame, 2);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_EQ(cameraState(), 1);
  ReleaseCharacters();
  RoomFrames(R50aFrame, 2);
  EXPECT_EQ(AreaIsEnabled(4), 1);
  EXPECT_EQ(cameraState(), 0);
  CamDataInstall(nullptr, 0);
}

// The cut-in: flag 6, entry 18 rewritten, the player and entry 18 placed at its end, whether skipped
// or played out.
TEST_F(R50a, TheCutInEndsWithThePlayerAndEntry18InPlace) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Start(0);
    for (int n : {18, 19}) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    Entries({18, 19});
    room_test::HoldCamera(true);
    PlayerTo(At(2));
    ASSERT_TRUE(FramesUntil(R50aFrame, "CamSetById 2", 10));
    RoomFrames(R50aFrame, 3);
    EXPECT_EQ(SceEventLockDepth(), 1) << "the camera still moving";
    if (skip) EvtSkip();
    else room_test::HoldCamera(false);
    RoomFrames(R50aFrame, 20);
    room_test::HoldCamera(false);
    EXPECT_NE(RoomGetState(0x50a)->flags & Flag(6), 0u);
    EXPECT_TRUE(Traced("EnemySetEntry 18"));
    EXPECT_FLOAT_EQ(player_->position.x, 219.0f);
    EXPECT_FLOAT_EQ(player_->position.z, 25932.0f);
    EXPECT_FLOAT_EQ(player_->rotation.y, 3.1f);
    EXPECT_EQ(Calls("GameRankFloor"), 1);
    EXPECT_EQ(SceEventLockDepth(), 0);
    const uint8_t* e = g_SystemWork->game.enemySet[18];
    EXPECT_EQ(e[EM_SET_ENTRY_START_KIND], 1);
    const EnemyBase* placed = EmFindBySetNo(18);
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->position.x, 529.26f);
    EXPECT_FLOAT_EQ(placed->position.z, 5624.71f);
    EXPECT_FLOAT_EQ(placed->rotation.y, -0.3f);
  }
}

}  // namespace

namespace {

// Without the walls' blocks no collision is made (one fault line each) and a break still opens its wall.
TEST_F(R50a, WithoutTheWallBlocksTheWallsStillOpen) {
  ClearScene();
  Build({ScriptArea(1), ScriptArea(2), PresenceArea(131), PresenceArea(135)});
  St3Test::Start(0x50a, 0, room_test::R50aFile({30, 31, 32}), R50aInit);
  EXPECT_TRUE(Traced("RoomFault wall collision block 30"));
  EXPECT_EQ(Calls("HitObjCreate"), 0);
  FlagArraySet(0);
  RoomFrames(R50aFrame, 2);
  EXPECT_TRUE(Traced("WallOpen 0"));
  EXPECT_FALSE(Shown(4));
}

}  // namespace

}  // namespace room_st5_r509_test
