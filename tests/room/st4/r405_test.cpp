// Room 0x405: the opening once, the ambush behind the shutter, the second group by the live count, the
// restart point, the pairs (six at most, 240 frames apart, by the flag areas), the arrival from room
// 0x406, the music watch and bad room data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/actor/actor_handle.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r405_test {

namespace {

using room_test::Flag;
using room_test::Trace;

constexpr uint16_t kRoom = 0x405;
constexpr uint32_t kOpened = Flag(0), kAmbushed = Flag(1), kRestart = Flag(3), kCleared = Flag(4);
// An id the fixture's pool makes (an object enemy's class, needing no module): the pairs' characters.
constexpr uint8_t kMade = 0x50;

class R405 : public room_test::SideTest {
 protected:
  R405() : SideTest(kRoom) {}
  void Arrange() override {
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {6, 8, 9, 10, 11}) areas.push_back(ScriptArea(id));
    Build(areas);
    SetObjects({{66}});
  }
  void Start(uint32_t flags, uint16_t from = 0x404, const std::vector<int>& absent = {}) {
    Enter(R405Init, room_test::R405File(absent), flags, from);
  }
  // A case anew, the pairs' characters (object-enemy class, which the scene's clearing keeps) let go.
  void NextCase() {
    std::vector<BaseObject*> made;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (static_cast<EnemyBase*>(u)->id == kMade) made.push_back(u);
    for (BaseObject* u : made) g_EnemyPool.ReleaseNow(u);
    Reset();
  }
  static float ShutterY() { return SetObjGet(66) ? SetObjGet(66)->position.y : -1.0f; }
  // Room frames with a flag area's global flag held (the area pass clears it after each frame).
  static void FramesHolding(int flag, int n) {
    for (int i = 0; i < n; ++i) {
      if (flag >= 0) FlagArraySet(static_cast<uint32_t>(flag));
      RoomFrames(R405Frame, 1);
    }
  }
};

// The first entry: the stage mark (progress flag 66), the difficulty preset, the opening scene, sound
// set 2 and message 0; the next entry plays nothing. Leaving selects sound set 3.
TEST_F(R405, TheOpeningPlaysOnceAndLeavingSelectsSoundSet3) {
  Start(0);
  EXPECT_TRUE(Traced("St4MarkOnce"));
  EXPECT_TRUE(GameProgressFlagTest(66));
  EXPECT_TRUE(Traced("GameRankReset"));
  ASSERT_TRUE(FramesUntil(R405Frame, "EvtPlay event/evd/r405s00.evd", 5));
  RoomFrames(R405Frame, 5);
  EXPECT_NE(RoomFlags() & kOpened, 0u);
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet 0x405 2"));
  ASSERT_FALSE(scene_test::Recorded().messages.empty());
  EXPECT_EQ(scene_test::Recorded().messages.back(), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);
  RoomExitCallbacksRun();
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet 0x405 3"));

  Reset();
  Start(kOpened);
  RoomFrames(R405Frame, 10);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r405s00.evd"));
}

// Area 6: entries 12 to 14 sent at the player and running through the lock, the shutter up 3000 in
// 25 steps under camera 14, the lock released and the three stopped running through pauses; area 8
// afterwards does nothing.
TEST_F(R405, TheAmbushRaisesTheShutterAndReleasesItsThree) {
  for (int e : {12, 13, 14}) SetEntry(e);
  Start(kOpened);
  const float rest = ShutterY();
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R405Frame, "CamSetById 14", 3));
  PlayerAway();
  RoomFrames(R405Frame, 40);
  EXPECT_FLOAT_EQ(ShutterY(), rest + 3000.0f);
  EXPECT_NE(RoomFlags() & kAmbushed, 0u);
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet 0x405 1"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  for (int e : {12, 13, 14}) {
    ModelObject* u = EmFindBySetNo(e);
    ASSERT_NE(u, nullptr) << e;
    ActorHandle h;
    ActorBindDirect(&h, u);
    EXPECT_FALSE(ActorIsPauseRun(&h)) << e;
  }
  PlayerTo(At(8));
  RoomFrames(R405Frame, 5);
  EXPECT_EQ(Count("CamSetById 14"), 1);
}

// Area 9's group by the live common enemies: 34 at 8 or fewer, 35 at 7, 36 at 6.
TEST_F(R405, TheSecondGroupFollowsTheLiveCount) {
  const struct {
    int live;
    std::vector<int> made;
  } cases[] = {{9, {}}, {8, {34}}, {7, {34, 35}}, {6, {34, 35, 36}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.live);
    Reset();
    for (int e : {34, 35, 36}) SetEntry(e);
    Crowd(c.live);
    Start(kOpened);
    PlayerTo(At(9));
    RoomFrames(R405Frame, 3);
    for (int e : {34, 35, 36}) {
      const bool want = std::find(c.made.begin(), c.made.end(), e) != c.made.end();
      EXPECT_EQ(Made(e), want) << e;
    }
  }
}

// Six pairs at most in a visit, 240 frames apart, of the pair the flag area chooses; none while more
// than seven common enemies live; a refused creation is no unit and still a round.
TEST_F(R405, ThePairsComeSixTimesAtMostByTheFlagAreas) {
  const struct {
    int flag, first;
  } choices[] = {{66, 16}, {67, 19}, {65, 37}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.flag);
    NextCase();
    for (int e : {c.first, c.first + 1}) SetEntry(e, kMade);
    Start(kOpened | kAmbushed);
    FramesHolding(c.flag, 1);
    EXPECT_EQ(Count("EmSpawnFromEntry " + std::to_string(c.first) + " made"), 1);
    EXPECT_EQ(Count("EmSpawnFromEntry " + std::to_string(c.first + 1) + " made"), 1);
    FramesHolding(c.flag, 240);
    EXPECT_EQ(Count("EmSpawnFromEntry " + std::to_string(c.first) + " made"), 1) << "240 frames apart";
    FramesHolding(c.flag, 1);
    EXPECT_EQ(Count("EmSpawnFromEntry " + std::to_string(c.first) + " made"), 2);
    FramesHolding(c.flag, 241 * 6);
    EXPECT_EQ(Count("EmSpawnFromEntry " + std::to_string(c.first) + " made"), 6);
  }

  // No flag area: the round passes without a pair.
  NextCase();
  SetEntry(16, kMade);
  Start(kOpened | kAmbushed);
  FramesHolding(-1, 1);
  FramesHolding(66, 240);
  EXPECT_EQ(Calls("EmSpawnFromEntry"), 0);
  FramesHolding(66, 1);
  EXPECT_EQ(Count("EmSpawnFromEntry 16 made"), 1);

  // Eight live: nothing, and the count is held until they are fewer.
  NextCase();
  SetEntry(16, kMade);
  std::vector<EnemyBase*> crowd = Crowd(8);
  Start(kOpened | kAmbushed);
  FramesHolding(66, 20);
  EXPECT_EQ(Calls("EmSpawnFromEntry"), 0);
  Deactivate(crowd.back());
  FramesHolding(66, 1);
  EXPECT_EQ(Count("EmSpawnFromEntry 16 made"), 1);

  // A full pool: no unit, the round counted.
  NextCase();
  std::vector<BaseObject*> fillers;
  while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
    u->flags |= UNIT_LIVE;
    fillers.push_back(u);
  }
  Start(kOpened | kAmbushed);
  FramesHolding(66, 1);
  EXPECT_EQ(Count("EmSpawnFromEntry 16 none"), 1);
  FramesHolding(66, 239);
  EXPECT_EQ(Count("EmSpawnFromEntry 16 none"), 1);
  for (BaseObject* u : fillers) g_EnemyPool.ReleaseNow(u);

  // A placeholder made: refused as well, let go again, the round counted.
  NextCase();
  SetEntry(16);
  SetEntry(17);
  Start(kOpened | kAmbushed);
  FramesHolding(66, 1);
  EXPECT_EQ(Count("EmSpawnFromEntry 16 none"), 1);
  EXPECT_EQ(Count("EmSpawnFromEntry 17 none"), 1);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) EXPECT_NE(static_cast<EnemyBase*>(u)->id, EM_ID_PLACEHOLDER);
  FramesHolding(66, 239);
  EXPECT_EQ(Calls("EmSpawnFromEntry"), 2) << "the next round 240 frames on";
}

// From room 0x406 the shutter is up at once and set numbers 0 to 4 are let go, even with room flag 4;
// from elsewhere area 11 lets them go once, and not at all with flag 4 set.
TEST_F(R405, TheOpeningEnemiesGoAtOnceFromTheHall) {
  for (bool fromHall : {true, false}) {
    for (uint32_t cleared : {0u, kCleared}) {
      SCOPED_TRACE(std::to_string(fromHall) + " " + std::to_string(cleared));
      Reset();
      for (int n = 0; n < 5; ++n) Placed(n, Vec4{-60000.0f, 0.0f, 1000.0f * n, 1.0f});
      const float rest = ShutterY();
      Start(kOpened | kAmbushed | cleared, fromHall ? 0x406 : 0x404);
      EXPECT_FLOAT_EQ(ShutterY(), fromHall ? rest + 3000.0f : rest);
      RoomFrames(R405Frame, 2);
      PlayerTo(At(11));
      RoomFrames(R405Frame, 2);
      const bool gone = fromHall || !cleared;
      for (int n = 0; n < 5; ++n) EXPECT_EQ(EmFindBySetNo(n) == nullptr, gone) << n;
      EXPECT_EQ((RoomFlags() & kCleared) != 0, cleared != 0 || !fromHall) << "from the hall the flag stays";
    }
  }
}

// Area 10 takes the restart point once; continuing from it with room flag 3 starts the music at entry.
TEST_F(R405, TheRestartPointAndTheContinue) {
  Start(kOpened);
  PlayerTo(At(10));
  ASSERT_TRUE(FramesUntil(R405Frame, "GameSnapshotSave", 3));
  EXPECT_NE(RoomFlags() & kRestart, 0u);
  for (bool checkpoint : {false, true}) {
    Reset();
    if (checkpoint) g_SystemWork->sysFlags |= SYS_FLAG_CHECKPOINT;
    Start(kOpened | kRestart);
    EXPECT_EQ(Traced("BgmRoomPlay"), checkpoint);
    g_SystemWork->sysFlags &= ~SYS_FLAG_CHECKPOINT;
  }
}

// After the ambush the room music follows a near enemy and is switched only when that changes.
TEST_F(R405, TheMusicWatchSwitchesOnlyOnAChange) {
  Start(kOpened);
  PlayerTo(At(6));
  RoomFrames(R405Frame, 40);
  PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  const int played = Calls("BgmRoomPlay");
  const int stopped = Calls("BgmRoomStop");
  ASSERT_NE(Fighter(Vec4{0.0f, 0.0f, 1500.0f, 1.0f}, true), nullptr);
  RoomFrames(R405Frame, 30);
  EXPECT_EQ(Calls("BgmRoomPlay"), played + 1);
  ReleaseCharacters();
  RoomFrames(R405Frame, 30);
  EXPECT_EQ(Calls("BgmRoomStop"), stopped + 1);
  EXPECT_EQ(Calls("BgmRoomPlay"), played + 1);
}

// Absent hook blocks and set object: one fault line each naming the file and block; the rest runs.
TEST_F(R405, AbsentBlocksAndTheShutterAreFaultLines) {
  Start(kOpened, 0x404, {27, 28});
  EXPECT_TRUE(Traced("RoomFault st4/r405.dat: no block 27"));
  EXPECT_TRUE(Traced("RoomFault st4/r405.dat: no block 28"));
  Reset();
  g_SystemWork->game.playerKind = 2;
  Start(kOpened, 0x404, {29, 27});
  g_SystemWork->game.playerKind = 0;
  EXPECT_TRUE(Traced("RoomFault st4/r405.dat: no block 29"));
  EXPECT_FALSE(Traced("RoomFault st4/r405.dat: no block 27")) << "scenario kind 2 takes 29 to 34";
  Reset();
  SetObjects({{1}});
  Start(kOpened | kAmbushed, 0x406);
  EXPECT_TRUE(Traced("RoomFault no set object 66"));
  RoomFrames(R405Frame, 5);
}

}  // namespace

}  // namespace room_st4_r405_test
