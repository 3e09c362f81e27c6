// Room 0x506: the chapter card 21 once (room flag 10), then r506s00, the map screen and the sound set;
// missing card data skips the card but not the scene; a later visit selects the sound set at once; area
// 29 tops the group up by the live count; the door of item area 136 moves entry 133 the first time only;
// the later layout marks its group killed once and arms its two scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "room/st5/st5mid_fixture.h"

namespace room_st5_r506_test {

namespace {

using room_test::Flag;
using room_test::St5MidTest;

constexpr uint16_t kRoom = 0x506;

class R506 : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    SceGamePortBind(&card_);
    InRoom(kRoom);
  }
  void TearDown() override {
    SceGamePortBind(nullptr);
    St5MidTest::TearDown();
  }
  void Start(uint32_t flags, bool later = false) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    card_ = room_test::St5GamePort{};
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    if (later) GameProgressFlagSet(ST5_PROGRESS_GATE_EVENT);
    else GameProgressFlagClear(ST5_PROGRESS_GATE_EVENT);
    Build({ScriptArea(10), ScriptArea(11), ScriptArea(13), ScriptArea(14), ScriptArea(15), ScriptArea(28),
           ScriptArea(29), ScriptArea(33), PresenceArea(35), PresenceArea(156)});
    PlayerAway();
    for (int n = 0; n < 160; ++n) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    Entries({89, 94, 101, 102, 104, 105, 107, 108, 109, 110, 114, 133});
    St3Test::Start(kRoom, flags, room_test::BlocksFile(48, {}), R506Init);
  }
  room_test::St5GamePort card_;
};

// The first visit: the card shown and freed, then the scene, area 156, the sound set and the map.
TEST_F(R506, TheFirstVisitShowsTheCardThenTheSceneAndTheMap) {
  Start(0);
  RoomFrames(R506Frame, 20);
  EXPECT_EQ(card_.calls, (std::vector<std::string>{"Load", "Show 21", "Free"}));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(10), 0u);
  EXPECT_LT(Position("HudInit"), Position("EvtPlay event/evd/r506s00.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r506s00.evd"), Position("AreaTrigger"));
  EXPECT_LT(Position("AreaTrigger"), Position("BgmSetRoomSoundSet"));
  EXPECT_LT(Position("BgmSetRoomSoundSet"), Position("SsRequest"));
  EXPECT_FALSE(Traced("RoomFault no chapter card data"));
}

// Without the card's data the card is skipped (a fault line), the scene still plays.
TEST_F(R506, MissingCardDataSkipsTheCardButNotTheScene) {
  ClearScene();
  card_.loads = false;
  SceGamePortBind(nullptr);
  Start(0);  // the installed game port: no card file in the test's folder
  RoomFrames(R506Frame, 20);
  EXPECT_TRUE(Traced("RoomFault no chapter card data"));
  EXPECT_FALSE(Traced("HudInit"));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r506s00.evd"));
  SceGamePortBind(&card_);
}

// A later visit: no card, no scene, the sound set and the ambience at once.
TEST_F(R506, ALaterVisitSelectsTheSoundSetAtOnce) {
  Start(Flag(10));
  RoomFrames(R506Frame, 10);
  EXPECT_TRUE(card_.calls.empty());
  EXPECT_FALSE(Traced("EvtPlay event/evd/r506s00.evd"));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  EXPECT_TRUE(Traced("SndAmbienceStart"));
}

// Area 29 brings in entries 107 to 110 by the live count of ids 0x10 to 0x20.
TEST_F(R506, Area29TopsTheGroupUpByTheLiveCount) {
  struct Case {
    int live;
    std::vector<int> made;
  };
  for (const Case& c : {Case{0, {107, 108, 109, 110}}, Case{5, {107, 108, 109, 110}}, Case{6, {108, 109, 110}},
                        Case{7, {109, 110}}, Case{8, {110}}, Case{9, {}}}) {
    SCOPED_TRACE(c.live);
    Start(Flag(10));
    LiveOfType(0x11, c.live);
    PlayerTo(At(29));
    RoomFrames(R506Frame, 8);
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(11), 0u);
    EXPECT_EQ(CreatedOf({107, 108, 109, 110}), c.made);
  }
}

// Music 69 starts once an engaged enemy is near and fades over 600 once none is, each change once and
// the next one at least 30 frames on.
TEST_F(R506, Music69FollowsTheNearnessOfEnemies) {
  Start(Flag(10));
  RoomFrames(R506Frame, 3);
  EXPECT_TRUE(Lines("BgmPlay 0 69").empty()) << "no enemy";
  ASSERT_NE(Fighter(Vec4{0.0f, 0.0f, -30000.0f, 1.0f}, true), nullptr);
  RoomFrames(R506Frame, 3);
  const std::string on = "BgmPlay 0 69 0x80000003 0", fade = "BgmPlay 0 69 0x4 600";
  EXPECT_EQ(Lines("BgmPlay 0 69"), std::vector<std::string>{on});
  ReleaseCharacters();
  RoomFrames(R506Frame, 25);
  EXPECT_EQ(Lines("BgmPlay 0 69"), std::vector<std::string>{on}) << "30 frames after a change";
  RoomFrames(R506Frame, 40);
  EXPECT_EQ(Lines("BgmPlay 0 69"), (std::vector<std::string>{on, fade}));
  ASSERT_NE(Fighter(Vec4{0.0f, 0.0f, -30000.0f, 1.0f}, true), nullptr);
  RoomFrames(R506Frame, 40);
  EXPECT_EQ(Lines("BgmPlay 0 69"), (std::vector<std::string>{on, fade, on}));
}

// The door of item area 136 (area 14) brings entry 133 in the first time it opens only.
TEST_F(R506, TheDoorOfItemArea136MovesEntry133Once) {
  Start(Flag(10));
  AreaTrigger(14);  // the door's action
  RoomFrames(R506Frame, 60);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(15), 0u);
  EXPECT_TRUE(Traced("ActorFindEnemy 133 made"));
  EXPECT_EQ(SceEventLockDepth(), 0) << "the door's lock given back once the door has opened";
  Start(Flag(10) | Flag(15));
  AreaTrigger(14);
  RoomFrames(R506Frame, 60);
  EXPECT_FALSE(Traced("ActorFindEnemy 133 made"));
}

// The later layout: the group marked killed once (flag 16), areas 33 and 28 play their scenes, area 28
// sets progress flag 190.
TEST_F(R506, TheLaterLayoutMarksItsGroupAndPlaysItsScenes) {
  Start(Flag(10), true);
  for (int n : {89, 94, 101, 102, 104, 105, 107, 108, 109, 110, 111, 112, 113, 114, 124, 133}) EXPECT_TRUE(Killed(n)) << n;
  PlayerTo(At(33));
  RoomFrames(R506Frame, 10);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r506s10.evd"));
  PlayerTo(At(28));
  RoomFrames(R506Frame, 10);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r506s11.evd"));
  EXPECT_NE(GameProgressFlagTest(190), 0u);
  GameProgressFlagClear(190);
  Start(Flag(10) | Flag(13) | Flag(14) | Flag(16), true);
  EXPECT_EQ(Calls("MarkKilled"), 0);
  PlayerTo(At(33));
  RoomFrames(R506Frame, 10);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r506s10.evd"));
}

}  // namespace

}  // namespace room_st5_r506_test
