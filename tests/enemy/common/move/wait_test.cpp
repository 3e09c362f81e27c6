// Waiting and starts: the watcher's fade, the lookout's alarm, the timed wait, the face-the-player
// start, the hidden starts and the dormant one.
#include "enemy/common/move/move_fixtures.h"

#include "prog/enemy/common/move/em_move_hidden.h"
#include "prog/enemy/common/move/em_move_wait.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/scenario/data/tag_block.h"
#include "scenario/tag_file.h"

namespace enemy_common_move_wait_test {

namespace {

using move_test::MoveTest;
using move_test::SoundLog;
using enemy_test::RandScript;

class WaitTest : public MoveTest {};

bool Shown(const EmCommon* u) {
  return (u->flags & EM_FLAG_DRAWN) && (u->body.flags & HIT_BODY_ON) == HIT_BODY_ON && u->drawAlpha == 1.0f;
}

// Beyond 50000 a watcher (behaviour 1 keeps a post: sub-state 1) fades in ten frames and becomes
// untouchable; back within 50000 it shows at once; in room 0x320 it never fades.
TEST_F(WaitTest, AWatcherFadesFarAwayInTenFramesAndShowsAgainAtOnce) {
  PlayerAt({0, 0, 60000, 1});
  EmCommon* u = Placed(0, 0, {0, 0, 0, 1}, 0, 1);
  ASSERT_EQ(u->routine[1], 1);
  int frames = 0;
  while ((u->flags & EM_FLAG_DRAWN) && frames < 20) Frame(player_), ++frames;
  EXPECT_EQ(frames, 10) << "ten steps of 0.1";
  EXPECT_EQ(u->drawAlpha, 0.0f);
  ASSERT_NE(u->dataList, nullptr);
  EXPECT_EQ(u->dataList->colour[3], 0) << "the body drawn with the alpha";
  EXPECT_EQ(u->hitRecord.timer, 0x80);
  EXPECT_EQ(u->body.flags & HIT_BODY_ON, 0);
  EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE);

  PlayerAt({0, 0, 40000, 1});
  Frames(1);
  EXPECT_TRUE(Shown(u));
  EXPECT_EQ(u->dataList->colour[3], 255);
  EXPECT_EQ(u->hitRecord.timer, 0);
  EXPECT_FALSE(u->aiFlags & EM_AI_INACTIVE);

  g_SystemWork->game.currentRoom = 0x320;
  PlayerAt({0, 0, 90000, 1});
  Frames(30);
  EXPECT_TRUE(Shown(u));
}

// A lookout holds until the player comes within 28000, then triggers the other lookouts (start kinds
// 2 to 4) and not the rest; only start kind 2 sounds the alarm (6/4). Its motion of five frames starts
// the fade at once (no negative count), and it stays recorded as killed.
TEST_F(WaitTest, ALookoutTriggersItsFellowsAndOnlyKindTwoSoundsTheAlarm) {
  for (uint8_t kind : {2, 3}) {
    SCOPED_TRACE(int(kind));
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    player_ = nullptr;
    SoundLog::Calls().clear();
    PlayerAt({0, 0, 30000, 1});
    EmCommon* u = Placed(kind);
    EmCommon* fellow = Placed(4, 0, {5000, 0, 0, 1});
    EmCommon* guard = Placed(0, 0, {-5000, 0, 0, 1});
    ASSERT_EQ(u->routine[1], 6);
    Frames(5);
    EXPECT_EQ(u->routine[2], 1) << "holds while the player is beyond 28000";
    PlayerAt({0, 0, 27000, 1});
    Frames(1);
    EXPECT_EQ(u->routine[2], 2);
    EXPECT_EQ(u->stateTimer, 0) << "clamped";
    EXPECT_TRUE(fellow->placeFlags & 0x1);
    EXPECT_FALSE(guard->placeFlags & 0x1);
    EXPECT_EQ(SoundLog::Count(6, 4) > 0, kind == 2);
    Frames(12);
    EXPECT_EQ(u->routine[2], 3) << "faded out";
    EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
    EXPECT_EQ(u->hp, 0);
  }
}

// The timed wait ends at once when the player is in clear sight, its 600 frames notwithstanding.
TEST_F(WaitTest, TheTimedWaitEndsAtOnceInClearSight) {
  PlayerAt({0, 0, 90000, 1});
  EmCommon* u = Placed(34);
  ASSERT_EQ(u->routine[1], 78);
  // The routine alone, the perception's sight bit as the test sets it.
  for (int i = 0; i < 10; ++i) {
    u->aiFlags &= ~EM_AI_SEES_PLAYER;
    EmMoveWaitTimed(u);
  }
  EXPECT_EQ(u->routine[1], 78);
  EXPECT_EQ(u->stateTimer, 589);
  u->aiFlags |= EM_AI_SEES_PLAYER;
  EmMoveWaitTimed(u);
  EXPECT_NE(u->routine[1], 78);
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
}

// Sub-state 104 hunts from its first frame, and gives up its start kind and chooses within 3000 the
// same frame, not at 3100.
TEST_F(WaitTest, FacingThePlayerChoosesWithin3000) {
  for (float d : {3100.0f, 2900.0f}) {
    SCOPED_TRACE(d);
    PlayerAt({0, 0, d, 1});
    EmCommon* u = Placed(60);
    Frames(2);
    EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
    EXPECT_EQ(u->startKind, d < 3000.0f ? 0 : 60);
    u->Vanish();
  }
}

// The hidden starts stay hidden (not drawn, not colliding, untouchable) with the player beside them,
// until the trigger bit: then they show, hunt, wake and spend their start kind.
TEST_F(WaitTest, HiddenStartsWakeOnlyOnTheTriggerBit) {
  struct Case {
    uint8_t kind, subState;
  };
  for (Case c : {Case{19, 2}, Case{20, 3}, Case{21, 4}}) {
    SCOPED_TRACE(int(c.kind));
    PlayerAt({0, 0, 1500, 1});
    EmCommon* u = Placed(c.kind);
    ASSERT_EQ(u->routine[1], c.subState);
    Frames(20);
    EXPECT_EQ(u->routine[1], c.subState);
    EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
    EXPECT_EQ(u->hitRecord.timer, 0x80);
    EXPECT_EQ(u->body.flags & HIT_BODY_ON, 0);
    EXPECT_EQ(u->hiddenFlag, 1);
    u->placeFlags |= 0x1;
    Frames(1);
    EXPECT_TRUE(u->flags & EM_FLAG_DRAWN);
    EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
    EXPECT_TRUE(EmFlagTest(u, EM_STATE_AWAKE));
    EXPECT_EQ(u->startKind, 0);
    EXPECT_EQ(u->hiddenFlag, 0);
    u->Vanish();
  }
}

// A dormant enemy is dark, without hit points and unseen; triggered with stateTimer 0 it shows itself
// with its hit points and leaves for sub-state 57 in the same frame; with 3 it waits three frames.
TEST_F(WaitTest, ADormantEnemyWakesWithItsHitPoints) {
  for (int32_t timer : {0, 3}) {
    SCOPED_TRACE(timer);
    PlayerAt({0, 0, 5000, 1});
    EmCommon* u = Placed(57);
    ASSERT_EQ(u->routine[1], 99);
    Frames(2);
    EXPECT_EQ(u->hp, 0);
    EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
    ASSERT_NE(u->dataList, nullptr);
    EXPECT_EQ(u->dataList->colour[0], 24);
    u->stateTimer = timer;
    u->placeFlags |= 0x1;
    Frames(1);
    EXPECT_EQ(u->hp, 500);
    EXPECT_TRUE(u->flags & EM_FLAG_DRAWN);
    EXPECT_EQ(u->routine[1], timer == 0 ? 57 : 99);
    Frames(3);
    EXPECT_EQ(u->routine[1] == 99, false) << "left after its count";
    u->Vanish();
  }
}

// Sub-state 4 runs in once triggered and drops (67) at the first frame in which the floor 200 ahead
// lies more than 350 below it, taking that floor as its home height; a step of 350 or 300 does not.
TEST_F(WaitTest, TheHiddenRunnerDropsOnlyAtAnEdgeOfMoreThan350) {
  for (float low : {-360.0f, -350.0f, -300.0f}) {
    SCOPED_TRACE(low);
    HitSystemInit(0, 16, nullptr, 0);
    Floor(0, -5000, 1000);
    Floor(low, 1000, 9000);
    PlayerAt({0, 0, 8000, 1});
    EmCommon* u = Placed(21);
    ASSERT_EQ(u->routine[1], 4);
    u->placeFlags |= 0x1;
    int frames = 0;
    while (u->routine[1] == 4 && frames < 40) Frames(1), ++frames;
    if (low < -350.0f) {
      EXPECT_EQ(u->routine[1], 67);
      EXPECT_FLOAT_EQ(u->anchorPosition.y, low);
      EXPECT_GT(u->position.z, 750.0f) << "at the edge";
      EXPECT_LT(u->position.z, 1000.0f);
    } else {
      EXPECT_EQ(u->routine[1], 4);
      EXPECT_GT(u->position.z, 1000.0f) << "ran on over it";
    }
    u->Vanish();
  }
}

}  // namespace

namespace {

// The jump down (103) plays the room's jump motion, the room data file's blocks whose offset words lie
// at 0x78 and 0x7c (blocks 26 and 27), and stands where the room has no such motion.
TEST_F(WaitTest, TheJumpDownPlaysTheRoomsJumpMotion) {
  std::vector<scenario_test::Block> blocks(28, scenario_test::Block{"BLK", {1, 2, 3, 4}});
  blocks[26].bytes = worldtest::Motion(20, {});
  blocks[27].bytes = worldtest::FrameTable({{0, 0}, {0, 20 * 64}});
  scenario_test::Bytes file = scenario_test::TagFile(blocks);
  const uint32_t size = static_cast<uint32_t>(file.size());
  ASSERT_TRUE(TagBlockFileRegister(file.data(), size, "st1/test.dat"));
  const uint8_t* jump = TagBlockAt(file.data(), size, 26, nullptr);
  for (bool roomHasIt : {true, false}) {
    SCOPED_TRACE(roomHasIt);
    g_SystemWork->roomData = roomHasIt ? file.data() : nullptr;
    PlayerAt({0, 0, 20000, 1});
    EmCommon* u = Placed(0);
    u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = 103, u->routine[2] = u->routine[3] = 0;
    Frames(1);
    ASSERT_NE(u->motion.data, nullptr);
    EXPECT_EQ(u->motion.data->base == jump, roomHasIt);
    u->Vanish();
  }
  g_SystemWork->roomData = nullptr;
  TagBlockFileForget(file.data());
}

}  // namespace

}  // namespace enemy_common_move_wait_test
