// Room 0x113 on recording fakes: the passage prompt only with status flag 101 and the partner near,
// the door area by door-unlock flag 4, the extra enemy once and only under global flag 64, and the
// flare only without shop flag 20.
#include <gtest/gtest.h>

#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_prompt.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r113_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x113;

// Status flag 101, global flag 64 and door-unlock flag 4 outlive a test, so TearDown clears all
// three for the tests that follow.
class R113 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Areas();
    FlagArrayClear(64);
    StatFlagClear(101);
    PlayerAway();
  }
  void TearDown() override {
    FlagArrayClear(64);
    StatFlagClear(101);
    RoomDoorUnlockOff(4);
    St2Test::TearDown();
  }
  // Tests that start the room a second time call this and PlayerAway first, so the new visit
  // begins with fresh areas and nobody standing in one.
  void Areas() { Build({ScriptArea(2), ScriptArea(3, false), ScriptArea(130)}); }
  void Start(uint32_t flags) { St2Test::Start(kRoom, flags, {}, R113Init); }
  // The prompts the frame's area pass left posted.
  static int Prompts() { return g_ActionPrompts.count; }
};

TEST_F(R113, ThePassagePromptNeedsStatusFlag101AndThePartnerNear) {
  const struct {
    bool status, partnerNear, taken;
    // The first row meets every condition; each later row changes exactly one of them, so its 0
    // prompts can be put down to that condition alone.
    int prompts;
  } rows[] = {{true, true, false, 1}, {false, true, false, 0}, {true, false, false, 0}, {true, true, true, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.status << r.partnerNear << r.taken);
    Areas();
    PlayerAway();
    r.status ? StatFlagSet(101) : StatFlagClear(101);
    r.taken ? RoomDoorUnlockOn(4) : RoomDoorUnlockOff(4);
    // The previous row's partner goes before the room starts again, and the pointer is cleared
    // with it so that nothing reads a released unit.
    if (g_PartnerUnit) g_EnemyPool.ReleaseNow(g_PartnerUnit), g_PartnerUnit = nullptr;
    Start(0);
    PlayerTo(At(3));
    Partner(r.partnerNear ? At(3) : Vec4{-60000.0f, 0.0f, 60000.0f, 1.0f});
    RoomFrames(R113Frame, 2);
    // Fatal on a mismatch, because the caption check below reads entry 0, which means something
    // only when a prompt was posted.
    ASSERT_EQ(Prompts(), r.prompts);
    if (r.prompts) { EXPECT_EQ(g_ActionPrompts.entries[0].caption, 22); }
  }
}

TEST_F(R113, TheDoorAreaOpensOnlyOnceThePassageWasTaken) {
  Start(0);
  PlayerTo(At(2));
  RoomFrames(R113Frame, 2);
  // Without unlock flag 4, entering area 2 gives one message in place of the trigger.
  EXPECT_EQ(Calls("AreaTrigger"), 0);
  EXPECT_EQ(scene_test::Recorded().messages.size(), 1u);
  Areas();
  PlayerAway();
  RoomDoorUnlockOn(4);
  Start(0);
  PlayerTo(At(2));
  RoomFrames(R113Frame, 2);
  EXPECT_TRUE(Traced("AreaTrigger"));
  EXPECT_EQ(scene_test::Recorded().messages.size(), 1u);
}

TEST_F(R113, TheExtraEnemyComesOnceAndOnlyUnderGlobalFlag64) {
  Start(0);
  for (int i = 0; i < 6; ++i) EmFlagSet(Character(0x11, Vec4{0.0f, 0.0f, -90000.0f, 1.0f}), 5);
  RoomFrames(R113Frame, 3);
  // The flag is now up, so only the six live enemies can hold the spawn back.
  FlagArraySet(64);
  RoomFrames(R113Frame, 3);
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0) << "six live";
  ReleaseCharacters();
  // With the enemies gone the flag is lowered before the next frames, so this time the flag alone
  // holds the spawn back.
  FlagArrayClear(64);
  RoomFrames(R113Frame, 3);
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
  FlagArraySet(64);
  RoomFrames(R113Frame, 5);
  // The whole list is compared after five frames with the flag up, so a second spawn would fail
  // here; room flag 3 records that it came.
  EXPECT_EQ(Lines("EmSpawnSetEntry"), std::vector<std::string>{"EmSpawnSetEntry 183"});
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(3), 0u);
}

TEST_F(R113, WithShopFlag20NoFlareAndArea130DoesNothing) {
  ShopFlagSet(20);
  Start(0);
  // Checked before the test runs any frame: the flare belongs to the room's start, which is why
  // the room is started again once the flag is cleared.
  EXPECT_FALSE(Traced("EffSpawn 1 6"));
  PlayerTo(At(130));
  RoomFrames(R113Frame, 2);
  EXPECT_EQ(Calls("AreaTrigger"), 0);
  FlagWordsClear(g_SystemWork->game.shopFlags, 16, 20);
  Areas();
  PlayerAway();
  Trace().clear();
  Start(0);
  EXPECT_TRUE(Traced("EffSpawn 1 6"));
  PlayerTo(At(130));
  RoomFrames(R113Frame, 2);
  EXPECT_TRUE(Traced("AreaTrigger"));
}

TEST_F(R113, ASkippedPassageCutsItsMusicAndAFinishedOneLetsItPlayOn) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Areas();
    PlayerAway();
    StatFlagSet(101);
    // The first pass leaves this flag set, and with it set no prompt would be posted in the
    // second.
    RoomDoorUnlockOff(4);
    // Free music channels and music on, whatever earlier tests left.
    for (SndMusicEntry& m : g_SndWork.music) m = SndMusicEntry{};
    g_SystemWork->scriptFlags &= ~SCRIPT_FLAG_MUSIC_OFF;
    Trace().clear();
    Start(0);
    PlayerTo(At(3));
    Partner(At(3));
    RoomFrames(R113Frame, 2);
    ASSERT_EQ(Prompts(), 1);
    const ActionPromptEntry taken = g_ActionPrompts.entries[0];
    // Starts the prompt's event directly from the copied entry, in place of a player's button
    // press.
    PromptEventStart(taken.callback, taken.target, 1, taken.bucket, taken.user);
    ASSERT_TRUE(FramesUntil(R113Frame, "BgmPlay", 5));
    // The unlock is already stored when the music starts, before any skip, so both endings keep
    // it.
    EXPECT_TRUE(RoomDoorUnlockIs(4));
    if (skip) EvtSkip();
    ASSERT_TRUE(FramesUntil(R113Frame, "AreaTrigger", 400));
    RoomFrames(R113Frame, 3);
    // Equality tests both ways: BgmControl must appear after a skip and must be absent after a
    // full run.
    EXPECT_EQ(Traced("BgmControl"), skip);
  }
}

}  // namespace

}  // namespace room_st1_r113_test
