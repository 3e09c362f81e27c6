// Room 0x101 on recording fakes: the scripts each set-up starts (first visit, during and after the
// siege, the re-armed placements after progress flag 10), the siege's end by kills, frames or the skip
// (the second phase's larger targets, status flag 19 and global flag 3), area 8 reached before the
// siege, and the set-up's faults on a room without its objects.
#include <gtest/gtest.h>

#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/room/st1/st1_rooms.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r101_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x101;
constexpr uint32_t kSiege = Flag(6), kOver = Flag(7), kPhase2 = Flag(8), kRearmed = Flag(9);
// Both waves brought in and the first one's show over: the controller only counts.
constexpr uint32_t kWavesDone = Flag(2) | Flag(3) | Flag(15);

class R101 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.enemySetList = 1;
    g_SystemWork->game.currentRoom = kRoom;  // the entries the tests make are this room's
    g_SystemWork->game.playthroughCount = 1;
    for (uint32_t n : {10u, 18u, 36u}) GameProgressFlagClear(n);
    for (uint32_t n : {2u, 3u, 4u, 64u}) FlagArrayClear(n);
    StatFlagClear(19);
    GameProgressFlagSet(18);  // the first visit's call made
    PlayerAway();
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    for (uint32_t n : {10u, 18u, 36u}) GameProgressFlagClear(n);
    for (uint32_t n : {2u, 3u, 4u, 64u}) FlagArrayClear(n);
    StatFlagClear(19);
    g_SystemWork->game.enemySetList = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R101File(), R101Init);
  }
  // Entry n of this room, not enabled.
  static void Entry(int n) { SetEntry(n)[EM_SET_ENTRY_STATE] = 0; }
  static bool Enabled(int n) { return EmSetEntryIsEnabled(n) != 0; }
  // A common-family character in the fight (its active state bit on).
  static EnemyBase* Fighting(const Vec4& at) {
    EnemyBase* e = Character(0x11, at);
    if (e) e->stateBits |= 1u << 5;
    return e;
  }
};

TEST_F(R101, EachSetUpStartsTheScriptsOfItsStage) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> starts;
  };
  const Case cases[] = {
      {0, {"Start WaitNear", "Start DoorTask", "Start BarrageTask", "Start ItemUseTask"}},
      {kSiege | kWavesDone, {"Start SiegeTask", "Start DoorTask", "Start BarrageTask", "Start ItemUseTask"}},
      {kSiege | kPhase2, {"Start SiegeTask", "Start BarrageTask", "Start ItemUseTask"}},
      // After the siege: no wave, barrage nor door task; the call once.
      {kOver, {"Start ClearAlert", "Start Call2Task", "Start ItemUseTask"}},
      {kOver | Flag(10), {"Start ClearAlert", "Start ItemUseTask"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Start(c.flags);
    EXPECT_EQ(Lines("Start "), c.starts);
    EXPECT_EQ(Calls("ReadModuleGet"), (c.flags & (kSiege | kOver)) ? (c.flags & (kPhase2 | kOver) ? 0 : 1) : 2);
  }
  GameProgressFlagClear(18);
  Start(0);
  EXPECT_EQ(Lines("Start ").front(), "Start CallTask");  // communicator call 12, once a game
  EXPECT_NE(GameProgressFlagTest(18), 0);
}

TEST_F(R101, AfterTheSiegeProgressFlag10ReArmsItsPlacementsOnce) {
  const int rearmed[] = {20, 21, 22, 23, 30, 31, 72, 73, 74};
  for (int n : rearmed) Entry(n);
  Entry(24);
  for (int n : {20, 31}) EmSetKillBitSet(n, -1);
  GameProgressFlagSet(10);
  Start(kOver);
  EXPECT_EQ(Count("Rearm"), 1);
  for (int n : rearmed) EXPECT_TRUE(Enabled(n)) << n;
  EXPECT_FALSE(Enabled(24));
  EXPECT_EQ(EmSetIsKilled(20, -1), 0);
  EXPECT_EQ(EmSetIsKilled(31, -1), 0);
  EXPECT_NE(RoomGetState(kRoom)->flags & kRearmed, 0u);
  EXPECT_TRUE(Traced("Start WaitNear"));

  // Entered again: the entries keep what the visit made of them.
  for (int n : rearmed) Entry(n);
  EmSetKillBitSet(20, -1);
  Start(kOver | kRearmed);
  EXPECT_EQ(Count("Rearm"), 0);
  EXPECT_FALSE(Enabled(20));
  EXPECT_EQ(EmSetIsKilled(20, -1), 1);
}

TEST_F(R101, TheSiegeEndsOnKillsFramesOrTheSkip) {
  struct Case {
    const char* name;
    bool phase2;
    int live, killed;  // characters at the start, released after the count is taken
    int frames;        // room frames after the kills
    bool frozen, idle, skip;
    bool ends;
  };
  const Case cases[] = {
      {"14 of 15", false, 15, 14, 30, false, false, false, false},
      {"15 kills", false, 15, 15, 30, false, false, false, true},
      {"17 of 18", true, 18, 17, 30, false, false, false, false},
      {"18 kills", true, 18, 18, 30, false, false, false, true},
      // The count starts on the controller's eleventh frame, the frames after the kills on the 13th.
      {"frame 11700", false, 0, 0, 11699, false, false, false, false},
      {"past 11700", false, 0, 0, 11700, false, false, false, true},
      {"frame 13500", true, 0, 0, 13499, false, false, false, false},
      {"past 13500", true, 0, 0, 13500, false, false, false, true},
      {"status 19 freezes", false, 0, 0, 11800, true, false, false, false},
      {"global 3 idles", false, 15, 15, 30, false, true, false, false},
      {"skip", false, 3, 0, 2, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseCharacters();
    FlagArrayClear(3);
    if (c.frozen) StatFlagSet(19);
    if (c.idle) FlagArraySet(3);
    Start(kSiege | kWavesDone | (c.phase2 ? kPhase2 : 0));
    std::vector<EnemyBase*> units;  // in the fight before the controller counts them (its tenth frame)
    for (int i = 0; i < c.live; ++i) units.push_back(Fighting(Vec4{-30000.0f + 1000.0f * i, 0.0f, 30000.0f, 1.0f}));
    RoomFrames(R101Frame, 12);
    EXPECT_TRUE(Traced("SiegeCounter " + std::to_string(c.live)));
    for (int i = 0; i < c.killed; ++i) g_EnemyPool.ReleaseNow(units[i]);
    if (c.skip) {
      g_PadChannels[0].button = 0x40u | 0x200u | 0x400u;
      g_PadChannels[0].TRG = 0x400u;
    }
    RoomFrames(R101Frame, c.frames);
    g_PadChannels[0] = PadChannel{};
    EXPECT_EQ(Traced("RoomFlagSet 7"), c.ends);
    EXPECT_EQ(Traced("Start SiegeEndEvent"), c.ends);
    EXPECT_EQ((RoomGetState(kRoom)->flags & kOver) != 0, c.ends);
    if (c.ends) {
      EXPECT_NE(FlagArrayTest(3), 0u);  // the controller idles the room until the closing scene ends
      EXPECT_TRUE(RoomDoorUnlockIs(30));
      EXPECT_TRUE(RoomDoorUnlockIs(34));
    }
    StatFlagClear(19);
  }
}

TEST_F(R101, Area8BeforeTheSiegeStartsItInsideTheSecondPhaseAndUnlocks) {
  Build({ScriptArea(8), ScriptArea(7)});
  Start(0);
  PlayerTo(At(8));
  RoomFrames(R101Frame, 5);
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EXPECT_NE(flags & kPhase2, 0u);
  EXPECT_NE(flags & kSiege, 0u);
  EXPECT_EQ(flags & kOver, 0u);
  EXPECT_TRUE(Traced("Start SiegeTask"));
  EXPECT_TRUE(Traced("ActorFindEnemy 70"));  // the last of the phase's entries
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  EXPECT_EQ(SysFlagTest(ROOM_SYS_FLAG_SCENE), 0);
  EXPECT_EQ(AreaIsEnabled(8), 0);
}

TEST_F(R101, MissingObjectsAreFaultLinesAndTheFlagsStay) {
  Start(0);
  for (const char* line : {"RoomFault no toppler 13", "RoomFault no toppler 15", "RoomFault no toppler 17",
                           "RoomFault no vault panel 0", "RoomFault no vault panel 19"})
    EXPECT_TRUE(Traced(line)) << line;
  RoomFrames(R101Frame, 3);
  EXPECT_TRUE(Traced("RoomFault no door 2"));
  EXPECT_EQ(RoomGetState(kRoom)->flags, 0u);
}

}  // namespace

}  // namespace room_st1_r101_test
