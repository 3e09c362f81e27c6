// Room 0x100 on recording fakes: what its set-up calls in each half, the first-entry scene and its
// communicator call, entry 3 by the difficulty, the actor prompt's countdown, the streams' fade, the
// blocks it takes by index (an absent one skipped), and door 2 and the vault panels it commands.
#include <gtest/gtest.h>

#include <tuple>

#include "prog/object/etc/etc_slots.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/room/st1/st1_rooms.h"
#include "room/room_fixture.h"

namespace room_st1_r100_test {

namespace {

using room_test::RoomTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x100;
constexpr uint32_t kSecondHalf = 0x80000000u >> 10, kFirstEntryDone = 0x80000000u >> 13;
constexpr uint32_t kScene03 = 0x80000000u >> 3;

class R100 : public RoomTest {
 protected:
  void Start(uint32_t roomFlags, uint8_t difficulty = 5, const std::vector<int>& absent = {}) {
    Enter(kRoom, room_test::R100File(absent));
    RoomGetState(kRoom)->flags = roomFlags;
    g_SystemWork->game.difficultyMode = difficulty;
    g_SystemWork->game.playthroughCount = 0;
    Init(R100Init);
  }
  static int Calls(const char* prefix) {
    int n = 0;
    for (const std::string& s : Trace()) n += s.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(R100, TheQuietHalfMakesTheScriptedCharacterTheActorsAndTheFirstEntryScript) {
  Start(0);
  EXPECT_EQ(Calls("ReadModuleGet"), 3);
  EXPECT_TRUE(Traced("EmSpawnFromEntry"));
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
  EXPECT_EQ(Calls("SetObjCreate"), 4);  // obm2a00, obm2d00 and both actor models
  EXPECT_TRUE(Traced("RoomTaskStart"));  // the first-entry script
  EXPECT_NE(RoomGetState(kRoom)->flags & kFirstEntryDone, 0u);
  EXPECT_TRUE(Traced("RenderTexSlotAlloc"));
  EXPECT_EQ(AreaIsEnabled(1), 0);
}

TEST_F(R100, TheLateHalfBindsThePlacementsAtOnceAndMakesNoScriptedCharacterNorActors) {
  Start(kSecondHalf | kFirstEntryDone | kScene03);
  EXPECT_FALSE(Traced("EmSpawnFromEntry"));
  EXPECT_FALSE(Traced("RoomTaskStart"));
  EXPECT_EQ(Calls("SetObjCreate"), 2);
  std::vector<std::string> spawns;
  for (const std::string& s : Trace())
    if (s.rfind("EmSpawnSetEntry", 0) == 0) spawns.push_back(s.substr(16));
  // The late look's spawns (9 to 14, 29, then 6 to 8 with no finished game), then the late bind.
  EXPECT_EQ(spawns, (std::vector<std::string>{"9", "10", "11", "12", "13", "14", "29", "6", "7", "8", "3", "4", "5",
                                              "18", "19", "38", "39"}));
}

TEST_F(R100, DifficultyThreeLeavesEntryThreeOut) {
  struct Case {
    uint8_t difficulty;
    bool entry3;
  };
  for (const Case& c : {Case{3, false}, Case{1, false}, Case{5, true}, Case{6, true}}) {
    Trace().clear();
    Start(kSecondHalf | kFirstEntryDone, c.difficulty);
    EXPECT_EQ(Traced("EmSpawnSetEntry 3"), c.entry3) << int(c.difficulty);
    EXPECT_TRUE(Traced("EmSpawnSetEntry 4")) << int(c.difficulty);
  }
}

TEST_F(R100, AFinishedGameLeavesTheScriptedPlacementsOut) {
  Enter(kRoom, room_test::R100File());
  RoomGetState(kRoom)->flags = kSecondHalf | kFirstEntryDone;
  g_SystemWork->game.playthroughCount = 1;
  Init(R100Init);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 29"));
  EXPECT_FALSE(Traced("EmSpawnSetEntry 6"));
}

// Runs the first-entry script to its end; `skip` calls the scene's callback in phase 3 while it plays.
void RunFirstEntry(bool skip) {
  static bool skipping;
  skipping = skip;
  RoomTraceSet([](const char* line) {
    Trace().push_back(line);
    if (!skipping || std::string(line) != "EvtPlay event/evd/r100s40.evd") return;
    EvtSceneFunc f = nullptr;
    if (!EvtFindFunc(&f, "evt_r100s40_func")) return;
    EventInstance e;
    e.phase = EVT_PHASE_SKIPPED;
    f(&e, 0);
  });
}

TEST_F(R100, SkippingTheFirstEntrySceneDropsCallZeroYetMarksItHeard) {
  for (bool skip : {false, true}) {
    Trace().clear();
    GameProgressFlagClear(ROOM_PROGRESS_SCENE_SKIPPED);
    SysFlagClear(25);
    RunFirstEntry(skip);
    Start(0);
    for (int i = 0; i < 200 && !Traced("SsCommMarkHeard"); ++i) RoomFrames(R100Frame, 1);
    ASSERT_TRUE(Traced("EvtPlay event/evd/r100s40.evd")) << skip;
    ASSERT_TRUE(Traced("SsCommMarkHeard")) << skip;
    EXPECT_EQ(Traced("SsCommCall"), !skip) << skip;
    EXPECT_EQ(GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED) != 0, skip);
    EXPECT_EQ(SsCommLastCall(), 0u);
  }
}

TEST_F(R100, SystemFlag25PlaysNoSceneAndNoCall) {
  SysFlagSet(25);
  Start(0);
  for (int i = 0; i < 200 && !Traced("SsCommMarkHeard"); ++i) RoomFrames(R100Frame, 1);
  SysFlagClear(25);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r100s40.evd"));
  EXPECT_FALSE(Traced("SsCommCall"));
  EXPECT_TRUE(Traced("SsCommMarkHeard"));
}

TEST_F(R100, ThePromptIgnoresTheButtonWhileItCounts) {
  Start(kFirstEntryDone);
  StatFlagSet(64);
  auto press = [] {
    g_PadWork.TRG = 0x80;
    R100Frame();
    g_PadWork.TRG = 0;
  };
  press();
  EXPECT_EQ(Calls("MesOpen"), 1);
  EXPECT_TRUE(Traced("MesOpen 51"));  // global flag 65 clear: actor two answers
  EXPECT_TRUE(Traced("SndSeRequest 6 5"));
  int frames = 0;
  for (; frames < 200; ++frames) {
    press();
    if (Calls("MesOpen") > 1) break;
  }
  StatFlagClear(64);
  EXPECT_EQ(Calls("MesOpen"), 2);
  EXPECT_GT(frames, 10);  // the prompt motion's frames went by first
}

TEST_F(R100, TheStreamsFadeOnceAfterScene03WithFlagFourAndTime400) {
  Start(kFirstEntryDone | kScene03);
  Trace().clear();
  RoomFrames(R100Frame, 3);
  // Event streams 4 to 6 faded out (flag 4) over 400 two-hundredths of a second, once.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"BgmPlay 1 4 4 400 0", "BgmPlay 1 5 4 400 0", "BgmPlay 1 6 4 400 0"}));
  EXPECT_NE(RoomGetState(kRoom)->flags & (0x80000000u >> 12), 0u);
}

// Music started in the always mode stops with a fade once room flag 4 turns it to follow the alert
// and no enemy is near.
TEST_F(R100, TheAlwaysMusicStopsWhenFlagFourTurnsItToTheAlert) {
  Start(kFirstEntryDone | kScene03);
  RoomFrames(R100Frame, 2);
  RoomGetState(kRoom)->flags |= kSecondHalf;
  RoomFrames(R100Frame, 3);
  EXPECT_EQ(Calls("BgmRoomStop"), 0);
  RoomGetState(kRoom)->flags |= 0x80000000u >> 4;
  RoomFrames(R100Frame, 3);
  EXPECT_EQ(Calls("BgmRoomStop"), 1);
}

TEST_F(R100, AnAbsentModelBlockEndsTheSetUpAndAnAbsentMotionIsSkipped) {
  Start(0, 5, {37, 47, 48});  // the motions absent: the actors still stand
  EXPECT_EQ(Calls("SetObjCreate"), 4);
  EXPECT_TRUE(Traced("RoomTaskStart"));
  Trace().clear();
  RoomGetState(kRoom)->flags = 0;
  Start(0, 5, {23});  // obm2a00 cannot be made: the set-up ends there
  EXPECT_EQ(Calls("SetObjCreate"), 0);
  EXPECT_FALSE(Traced("RoomTaskStart"));
}

// Each actor takes its second model data (blocks 33 and 34, 35 and 36); one that is absent is named and
// its actor still stands.
TEST_F(R100, AnActorsAbsentSecondModelIsNamedAndTheActorStillStands) {
  Start(0);
  EXPECT_FALSE(Traced("RoomFault second model blocks 33 and 34"));
  EXPECT_FALSE(Traced("RoomFault second model blocks 35 and 36"));
  Trace().clear();
  RoomGetState(kRoom)->flags = 0;
  Start(0, 5, {34});
  EXPECT_TRUE(Traced("RoomFault second model blocks 33 and 34"));
  EXPECT_FALSE(Traced("RoomFault second model blocks 35 and 36"));
  EXPECT_EQ(Calls("SetObjCreate"), 4);
  EXPECT_TRUE(Traced("RoomTaskStart"));
}

}  // namespace

namespace {

// Door 2 and vault panels 0 and 1 placed, as the scenery placements record them.
class R100Objects : public R100 {
 protected:
  void SetUp() override {
    R100::SetUp();
    EtcReset();
    for (auto& [instance, type, id] : {std::tuple{2, 13, 0x51}, std::tuple{0, 0, 0x56}, std::tuple{1, 7, 0x56}}) {
      records_.emplace_back(64, 0);
      scenario_test::PutLE16(records_.back(), ETS_TYPE, static_cast<uint16_t>(type));
      scenario_test::PutLE16(records_.back(), ETS_INSTANCE, static_cast<uint16_t>(instance));
      units_.push_back(Character(static_cast<uint8_t>(id), Vec4{0, 0, 0, 1}));
      EtcSlotRecord(static_cast<uint32_t>(instance), records_.back().data(), units_.back());
    }
  }
  void TearDown() override {
    EtcReset();
    R100::TearDown();
  }
  // The door's script calls the room traced, in order (repeats folded); the units are plain characters,
  // so the object enemies' own functions leave them be.
  static std::vector<std::string> Calls(EnemyBase*) {
    std::vector<std::string> names;
    for (const std::string& t : Trace())
      if ((t == "EmDoorSetOpen" || t == "EmDoorClose" || t == "EmDoorRelease") && (names.empty() || names.back() != t))
        names.push_back(t);
    return names;
  }
  // 1 once the panels' task let everybody through both panels.
  static int Allowed(EnemyBase*) {
    int n = 0;
    for (const std::string& t : Trace()) n += t == "EmVaultPanelAllow 1 0";  // both kinds of unit
    return n >= 2 ? 1 : 0;
  }
  std::vector<scenario_test::Bytes> records_;
  std::vector<EnemyBase*> units_;
};

TEST_F(R100Objects, TheDoorIsHeldOpenUntilTheAlertThenClosesAndThePanelsOpenWithTheSecondHalf) {
  EnemyBase* door = units_[0];
  EnemyBase* panel = units_[1];
  Start(kFirstEntryDone);
  // Global flag 64 (the alarm) lies among the areas' frame flags, which the area pass clears every frame
  // before a presence area sets it again; the room has no areas here, so their pass is off and the test
  // holds the flag itself.
  g_SystemWork->room.gameFlags |= GAME_FLAG_AREAS_OFF;
  bool alarm = true;
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (alarm) FlagArraySet(64);
      else FlagArrayClear(64);
      RoomFrames(R100Frame, 1);
    }
  };
  FlagArrayClear(0);
  frames(3);  // the alarm: the late enemies are not yet released
  EXPECT_EQ(Calls(door), (std::vector<std::string>{"EmDoorSetOpen"}));
  EXPECT_EQ(Allowed(panel), 0);
  RoomGetState(kRoom)->flags |= kScene03 | kSecondHalf;
  frames(3);
  EXPECT_EQ(Allowed(panel), 1);
  EXPECT_EQ(Calls(door), (std::vector<std::string>{"EmDoorSetOpen"}));
  FlagArraySet(0);  // the door's alert
  frames(3);
  EXPECT_TRUE(Traced("SndSeRequest 6 40"));
  EXPECT_EQ(Calls(door), (std::vector<std::string>{"EmDoorSetOpen", "EmDoorClose"}));
  alarm = false;  // the alarm off: the panel task releases the late enemies
  frames(3);
  EXPECT_NE(RoomGetState(kRoom)->flags & (0x80000000u >> 4), 0u);
  EXPECT_EQ(Calls(door), (std::vector<std::string>{"EmDoorSetOpen", "EmDoorClose", "EmDoorRelease"}));
  FlagArrayClear(0);
}

TEST_F(R100Objects, WithoutTheDoorOrAPanelTheirTasksEndAtOnce) {
  EtcReset();
  Start(kFirstEntryDone);
  RoomFrames(R100Frame, 3);
  EXPECT_TRUE(ObjPendingCalls().empty());
}

}  // namespace

}  // namespace room_st1_r100_test
