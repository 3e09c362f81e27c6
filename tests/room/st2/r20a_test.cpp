// Room 0x20a: the containers' doors, the bar of door 11 and lock 76, door 17 held until the scene, the
// prompt's partner rule, the partner's sounds by the costume setting, the skipped scene, the swap by
// progress flag 35, and a missing door or missing blocks.
#include <gtest/gtest.h>

#include "prog/objem/door/em_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r20a_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x20a;
constexpr uint32_t kStatPartner = 101;

// A test records the doors it needs with DoorAt first, because Start runs R20aInit and a door not
// there by then is reported as a fault. It then steps R20aFrame and reads the trace, the flags and
// the areas. A test that enters the room again ends the running scripts, clears the trace and
// rebuilds the areas before the next Start.
class R20a : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    // Locks, status flags, progress flag 35 and the costume setting are globals that outlive a
    // test, so each test starts by resetting them.
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    StatFlagClear(kStatPartner);
    GameProgressFlagClear(35);
    g_SystemWork->game.costumeChoice = 0;
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    StatFlagClear(kStatPartner);
    StatFlagClear(PROMPT_STATUS_ACTION);
    GameProgressFlagClear(35);
    g_SystemWork->game.costumeChoice = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev{ScriptArea(0, false), ScriptArea(2), ScriptArea(5, false),
                                         ScriptArea(13, false)};
    for (uint8_t id : {7, 8, 11, 12, 14}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;  // taken by the test's AreaTrigger
      aev.push_back(a);
    }
    std::vector<scene_test::AreaDef> items;
    for (int id : {128, 136, 138, 144, 145}) items.push_back(ItemArea(id));
    Build(aev, items);
  }
  void Start(uint32_t flags = 0, const room_test::Bytes& file = room_test::R20aFile()) {
    St2Test::Start(kRoom, flags, file, R20aInit);
  }
  // Area 5 entered with the partner at a distance from the player; whether the scene's prompt shows.
  bool PromptAt(float distance) {
    // The player goes to area 5 and the partner stands off from that point along x by the distance
    // given, so 4999 and 5001 fall on either side of the 5000 limit.
    PlayerTo(At(5));
    Partner(Vec4{At(5).x + distance, 0.0f, 0.0f, 1.0f});
    RoomFrames(R20aFrame, 1);
    // The count is tested before the first entry is read, and caption 22 tells the scene's prompt
    // from another one.
    return g_ActionPrompts.count > 0 && g_ActionPrompts.entries[0].caption == 22;
  }
  // The scene from its prompt: the prompt taken with the action bit.
  void PlayScene() {
    // The scene needs the partner along. Area 2 is entered before area 5, the same order as in the
    // prompt test.
    StatFlagSet(kStatPartner);
    PlayerTo(At(2));
    RoomFrames(R20aFrame, 2);
    ASSERT_TRUE(PromptAt(1000.0f));
    // The action bit is up for one frame only, enough to take the prompt. The helper returns once
    // room flag 0 is set, so callers count their frames from the start of the scene.
    StatFlagSet(PROMPT_STATUS_ACTION);
    RoomFrames(R20aFrame, 1);
    StatFlagClear(PROMPT_STATUS_ACTION);
    ASSERT_TRUE(FramesUntil(R20aFrame, "RoomFlagSet 0", 3));
  }
};

TEST_F(R20a, EachContainerOpensOnceAndShowsOpenAtOnceOnLaterEntries) {
  // One container: the area that opens it, the room flag it leaves, and the door call expected
  // while opening and on a later entry. Areas 8, 12 and 11 share the first number 9, so only the
  // last number (35, 38, 39) tells their calls apart.
  struct Row {
    int area;
    int flag;
    std::string animated, atOnce;
  };
  const Row rows[] = {{7, 2, "SceDoorAnimate 8 0 91 33", "SceDoorAnimate 8 1 -1 33"},
                      {8, 3, "SceDoorAnimate 9 0 91 35", "SceDoorAnimate 9 1 -1 35"},
                      {12, 4, "SceDoorAnimate 9 0 91 38", "SceDoorAnimate 9 1 -1 38"},
                      {11, 5, "SceDoorAnimate 9 0 91 39", "SceDoorAnimate 9 1 -1 39"},
                      {14, 6, "SceDoorAnimate 15 0 27 42", "SceDoorAnimate 15 1 -1 42"}};
  Start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.area);
    AreaTrigger(r.area);
    RoomFrames(R20aFrame, 60);
    EXPECT_TRUE(Traced(r.animated));
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(r.flag), 0u);
  }
  // The flags are read before the second Start, which gets them as the saved state of an earlier
  // visit.
  const uint32_t opened = RoomGetState(kRoom)->flags;
  EvtTaskKillAll();
  room_test::Trace().clear();
  Areas();
  Start(opened);
  RoomFrames(R20aFrame, 2);
  for (const Row& r : rows) EXPECT_TRUE(Traced(r.atOnce)) << r.area;
  // Five calls for five rows: no container plays its opening again.
  EXPECT_EQ(Calls("SceDoorAnimate"), 5);
}

TEST_F(R20a, Lock76IsSetOnceTheBarOfDoor11IsGone) {
  EnemyBase* door = DoorAt(11);
  Start();
  RoomFrames(R20aFrame, 5);
  ASSERT_TRUE(Traced("EmDoorAddBar"));
  ASSERT_TRUE(EmDoorHasBar(door));
  EXPECT_FALSE(RoomDoorUnlockIs(76));
  // The five frames before this show that the lock does not come while the bar stands; dropping
  // the bar is the only change before it is set.
  DoorDropBarricades(DoorOf(door));
  RoomFrames(R20aFrame, 2);
  EXPECT_TRUE(RoomDoorUnlockIs(76));
}

TEST_F(R20a, WithoutTheDoorsNoBarNoLockAndArea2HasNoCallback) {
  Start();
  RoomFrames(R20aFrame, 3);
  EXPECT_TRUE(Traced("RoomFault no door at instance 17"));
  EXPECT_TRUE(Traced("RoomFault no door at instance 11"));
  PlayerTo(At(2));
  RoomFrames(R20aFrame, 3);
  // With door 17 present, area 2 shows a message in the prompt test; none here means the area got
  // no callback.
  EXPECT_TRUE(scene_test::Recorded().messages.empty());
  EXPECT_FALSE(RoomDoorUnlockIs(76));
}

TEST_F(R20a, TheBarsBlocksMissingAreOneLineAndTheDoorStandsBare) {
  DoorAt(11);
  // Block 29 alone is left out, yet the fault names the pair: one missing block is enough to
  // refuse the bar. Door 11 is recorded, so the door is not the cause.
  Start(0, room_test::R20aFile({29}));
  RoomFrames(R20aFrame, 2);
  EXPECT_TRUE(Traced("RoomFault no bar blocks 29 and 30"));
  EXPECT_FALSE(Traced("EmDoorAddBar"));
}

TEST_F(R20a, ThePromptWantsThePartnerAlongAndWithin5000) {
  struct Case {
    bool along;
    float distance;
    bool prompt;
  };
  // The last case stands well within range, so only the partner flag can refuse its prompt.
  for (const Case& c : {Case{true, 4999.0f, true}, Case{true, 5001.0f, false}, Case{false, 100.0f, false}}) {
    SCOPED_TRACE(c.distance);
    room_test::Trace().clear();
    Areas();
    // The door of the previous case is dropped before door 17 is recorded anew.
    EtcReset();
    DoorAt(17);
    if (c.along) StatFlagSet(kStatPartner);
    else StatFlagClear(kStatPartner);
    Start();
    EXPECT_TRUE(Traced("EmDoorClose"));
    PlayerTo(At(2));
    RoomFrames(R20aFrame, 2);
    EXPECT_FALSE(scene_test::Recorded().messages.empty()) << "message 0 either way";
    EXPECT_EQ(PromptAt(c.distance), c.prompt);
    EvtTaskKillAll();
    PlayerAway();
  }
}

// The costume setting 2 gives the partner's sounds at their counts; any other none.
TEST_F(R20a, TheScenesSoundsFollowTheCostumeSetting) {
  for (uint8_t costume : {2, 0}) {
    SCOPED_TRACE(static_cast<int>(costume));
    room_test::Trace().clear();
    Areas();
    EtcReset();
    DoorAt(17);
    g_SystemWork->game.costumeChoice = costume;
    // The first pass sets lock 79, so the locks are cleared again for the second.
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    Start();
    PlayScene();
    RoomFrames(R20aFrame, 300);
    // The test ends the motion by hand. The sounds up to count 254 fall within the 300 frames,
    // while the one at 326 comes in the wait that follows, before lock 79.
    player_->motion.status = MOT_STATUS_AT_END;  // the scene's motion over after 300 frames
    ASSERT_TRUE(FramesUntil(R20aFrame, "DoorUnlockSet 79", 100));
    const std::vector<std::string> expected =
        costume == 2 ? std::vector<std::string>{"SndSeRequest 8 75 at 21",  "SndSeRequest 8 67 at 42",
                                                "SndSeRequest 8 67 at 62",  "SndSeRequest 8 75 at 162",
                                                "SndSeRequest 8 75 at 191", "SndSeRequest 8 75 at 236",
                                                "SndSeRequest 8 67 at 254", "SndSeRequest 8 67 at 326"}
                     : std::vector<std::string>{};
    // The whole list is compared, so an extra, missing or reordered sound fails. Request 6 2 is
    // outside this filter and is expected with both settings.
    EXPECT_EQ(Lines("SndSeRequest 8"), expected);
    EXPECT_TRUE(Traced("SndSeRequest 6 2"));
    EXPECT_TRUE(Traced("EmDoorRelease"));
    EXPECT_EQ(AreaIsEnabled(2), 0);
    EvtTaskKillAll();
  }
}

TEST_F(R20a, ASkippedScenePutsThePartnerAndStillOpensLock79) {
  DoorAt(17);
  Start();
  PlayScene();
  RoomFrames(R20aFrame, 20);
  // Taken just before the skip, so the comparison below shows that the skip moves the partner and
  // leaves the player's z alone.
  const Vec4 playerAt = player_->position;
  EvtSkip();
  ASSERT_TRUE(FramesUntil(R20aFrame, "DoorUnlockSet 79", 10));
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.x, -31142.0f);
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.y, 1977.0f);
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.z, -62155.0f);
  EXPECT_FLOAT_EQ(player_->position.z, playerAt.z) << "the player stays where the motion took him";
  EXPECT_TRUE(Traced("EmDoorRelease"));
  // Later entries: the door is not held and areas 2 and 5 stay off.
  EvtTaskKillAll();
  room_test::Trace().clear();
  Areas();
  // Door 17 is still recorded from the first visit, so the missing EmDoorClose comes from room
  // flag 0 and not from a missing door.
  Start(Flag(0));
  EXPECT_FALSE(Traced("EmDoorClose"));
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(5), 0);
}

TEST_F(R20a, ProgressFlag35SwapsArea0ForArea13) {
  // The unswapped pass must run first: the loop never clears progress flag 35, and only TearDown
  // does.
  for (bool swapped : {false, true}) {
    Areas();
    if (swapped) GameProgressFlagSet(35);
    Start();
    EXPECT_EQ(AreaIsEnabled(0) != 0, !swapped);
    EXPECT_EQ(AreaIsEnabled(13) != 0, swapped);
    EvtTaskKillAll();
  }
}

}  // namespace

}  // namespace room_st2_r20a_test
