// Room 0x200: the intro once, the ambush on area 0 and its skip, the wave's trigger as frames of the
// player's turn, the wave under the placement lists, the chapter end's shop stock, the leaves of a
// finished chapter, the set-up of every later entry, and bad room data.
#include <gtest/gtest.h>

#include <cmath>

#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/objects/model_object.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r200_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x200;
using room_test::Flag;
// Each constant is the room flag whose number the room also traces, so a run that sets kIntro
// shows up as "RoomFlagSet 4". Ored together and passed to Start, they stand for what earlier
// visits have already finished.
constexpr uint32_t kAmbush = Flag(0), kChapterEnd = Flag(2), kIntro = Flag(4), kObj54 = Flag(5);
// The wave tests take this trace line as the sign that the wave has started; its absence means the
// watcher is still waiting.
const char* const kWaveSound = "SndSeRequest 6 3";

// Fixture that runs the room on recorded calls. Start sets the room's flags and runs its init over
// a built file, RoomFrames then advances R200Frame, and the tests read the trace, the effects, the
// areas and the flags. Two helpers build on each other: Ambush brings the room into its first
// scene, and Watching goes on from there to the point where the wave's trigger is being watched.
// SetUp runs once per test, so tests that loop over cases call Reset between them.
class R200 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SysFlagSet(25);  // a scene ended since the entry: no intro unless a test asks for it
    Areas();
    PlayerAway();
  }
  void Areas() {
    scene_test::AreaDef obj54 = ScriptArea(8, false);
    obj54.trigger = 0;  // the one-shot's prompt
    Build({ScriptArea(0), ScriptArea(2), PresenceArea(3), ScriptArea(4), obj54, PresenceArea(11)}, {ItemArea(138)});
  }
  // What a case of a table left ended: the tasks, the characters, the room's flags, the areas.
  void Reset() {
    EvtTaskKillAll();
    g_EnemyPool.ReleaseAllButPlayer();
    RoomGetState(kRoom)->flags = 0;
    // The tests compare exact call counts, so lines of the previous case would add to the next
    // one's.
    Trace().clear();
    scene_test::Recorded().effects.clear();
    // The ambush scene leaves this flag set, and the next case must not begin with it.
    FlagArrayClear(0);
    // Areas carry state between cases: 138, for example, is enabled once an ambush is over.
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    SysFlagClear(25);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    St2Test::Start(kRoom, flags, room_test::R200File(absent), R200Init);
  }
  static bool EffectSpawned(int bank, int number) {
    for (const auto& e : scene_test::Recorded().effects)
      if (e == std::pair{bank, number}) return true;
    return false;
  }
  // Counts where EffectSpawned only finds, since a second spawn of the same effect has to be
  // noticed. Each comparison adds 0 or 1.
  static int Effects(int bank, int number) {
    int n = 0;
    for (const auto& e : scene_test::Recorded().effects) n += e == std::pair{bank, number};
    return n;
  }
  // The ambush up to its scene: entries 100 and 102 placed, the player on area 0.
  void Ambush() {
    // Family characters outside the wave's count (types 0x10 to 0x20).
    enemy100_ = Placed(100, Vec4{11000.0f, 0.0f, 500.0f, 1.0f}, 0x40);
    enemy102_ = Placed(102, Vec4{11000.0f, 0.0f, -500.0f, 1.0f}, 0x40);
    // With the intro already marked done, the first thing left to run is the ambush.
    Start(kIntro);
    PlayerTo(At(0));
    // These two frames are part of the ambush's running time; a test that skips at a given frame
    // subtracts them.
    RoomFrames(R200Frame, 2);
    PlayerAway();
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(Traced("RoomFlagSet 0"));
  }
  // The ambush skipped at once and entry 100 gone: the wave watcher runs, the player facing away.
  void Watching() {
    Ambush();
    EvtSkip();
    // The room holds back what follows the ambush until entry 100 is gone, so skipping the scene
    // is not enough to get the watcher running.
    Deactivate(enemy100_);
    RoomFrames(R200Frame, 3);
    PlayerAway();
    RoomFrames(R200Frame, 3);
    // Proves that the wave has not started by itself, so a later start comes from the frames a
    // test adds.
    ASSERT_FALSE(Traced(kWaveSound));
  }
  // Reset releases the characters but leaves this pointer as it was; a case has to place entry 100
  // again before using it.
  EnemyBase* enemy100_ = nullptr;
  EnemyBase* enemy102_ = nullptr;
};

TEST_F(R200, TheFirstVisitPlaysTheIntroOnceUnderItsMusicThenTheStandingEffect) {
  // SetUp set this flag to keep the intro out, so it is cleared before the room starts.
  SysFlagClear(25);
  Start(0);
  RoomFrames(R200Frame, 3);
  EXPECT_TRUE(Traced("RoomFlagSet 4"));
  EXPECT_TRUE(Traced("BgmPlay"));
  EXPECT_TRUE(Traced("CamSetById 5"));
  EXPECT_TRUE(EffectSpawned(1, 4));  // the intro's
  EXPECT_TRUE(EffectSpawned(1, 2));  // the standing one
  EXPECT_NE(SysFlagTest(25), 0);
  EXPECT_EQ(AreaIsEnabled(138), 0);  // off until the ambush is over
  EXPECT_FALSE(Faulted());
}

TEST_F(R200, ASceneEndedSinceTheEntryLeavesTheIntroOutYetMarksItDone) {
  Start(0);
  RoomFrames(R200Frame, 3);
  EXPECT_TRUE(Traced("RoomFlagSet 4"));
  EXPECT_FALSE(Traced("CamSetById 5"));
  EXPECT_FALSE(EffectSpawned(1, 4));
}

// Every later entry shows the end state of what it saw and starts none of its one-time scripts, even
// with the player standing on their areas.
TEST_F(R200, EveryLaterEntrySetsUpItsEndStateAndStartsNoOneTimeScript) {
  struct Case {
    uint32_t flags;
    std::vector<int> areas;  // the areas of what is done
    bool leavesOpen;
  };
  // The third row has the chapter end without the ambush: area 0 must stay quiet there too,
  // although flag 0 is clear.
  for (const Case& c : {Case{kIntro | kAmbush, {0}, false}, Case{kIntro | kAmbush | kChapterEnd, {0, 4}, true},
                        Case{kIntro | kChapterEnd, {0, 4}, true},
                        Case{kIntro | kAmbush | kChapterEnd | kObj54, {0, 4}, true}}) {
    SCOPED_TRACE(c.flags);
    // Without entry 100 an ambush ends before its flag and camera, so a wrongly started one would
    // go unseen by the checks below.
    Placed(100, Vec4{11000.0f, 0.0f, 0.0f, 1.0f});
    // The rotations of these three objects are read below, and an absent object 54 is a fault when
    // its flag is set.
    SetObjects({{8}, {9}, {54}});
    Start(c.flags);
    for (int area : c.areas) {
      PlayerTo(At(area));
      RoomFrames(R200Frame, 3);
    }
    EXPECT_FALSE(Traced("RoomTaskStart"));
    // The message is built only when the check fails, which means there is at least one line and
    // index 0 exists.
    EXPECT_EQ(Calls("RoomFlagSet"), 0) << Lines("RoomFlagSet")[0];
    EXPECT_FALSE(Traced("SceChapterEnd 5 9"));
    EXPECT_FALSE(Traced("CamSetById 2"));
    const float x8 = RoomSetObjPart(8)->rotation.x, x9 = RoomSetObjPart(9)->rotation.x;
    // 0.8726646 radians is 50 degrees; the two leaves turn by the same angle in opposite
    // directions.
    EXPECT_NEAR(x8, c.leavesOpen ? -0.8726646f : 0.0f, 1e-5f);
    EXPECT_NEAR(x9, c.leavesOpen ? 0.8726646f : 0.0f, 1e-5f);
    // The same angle the object reaches at the end of its swing, here already in place on entry.
    EXPECT_FLOAT_EQ(RoomSetObjPart(54)->rotation.x, c.flags & kObj54 ? 1.7f : 0.0f);
    Reset();
  }
}

TEST_F(R200, TheAmbushPlaysItsEffectsOnEntry100ThenOpensArea138AndAddsTheWalls) {
  Ambush();
  EXPECT_TRUE(Traced("CamSetById 2"));
  EXPECT_EQ(AreaIsEnabled(138), 0);
  RoomFrames(R200Frame, 100);
  EXPECT_EQ(Effects(1, 32), 1);
  EXPECT_TRUE(EffectSpawned(1, 1));
  EXPECT_TRUE(EffectSpawned(1, 34));
  EXPECT_TRUE(Traced("SndSeRequest 6 5"));
  EXPECT_NE(FlagArrayTest(0), 0);
  // The scene over, the area waits for entry 100.
  RoomFrames(R200Frame, 5);
  EXPECT_EQ(AreaIsEnabled(138), 0);
  EXPECT_FALSE(Traced("HitObjCreate"));
  Deactivate(enemy100_);
  RoomFrames(R200Frame, 3);
  EXPECT_NE(AreaIsEnabled(138), 0);
  EXPECT_EQ(Calls("HitObjCreate"), 2);
  EXPECT_FALSE(Faulted());
  // Ambush() had sent the player away, so this position comes from the room itself.
  EXPECT_FLOAT_EQ(player_->position.x, 10850.0f);
}

TEST_F(R200, ASkipBeforeFrame20StillPutsEffect32OnEntry100AndOneAfterPutsNoSecond) {
  // Two skips before frame 20 and two after it. For 19, Ambush has used 2 frames and 17 more
  // follow; in each case the total of effect 32 must be exactly one, whether the scene or the skip
  // made it.
  for (int skipAt : {5, 19, 25, 60}) {
    SCOPED_TRACE(skipAt);
    Ambush();
    RoomFrames(R200Frame, skipAt - 2);
    EvtSkip();
    RoomFrames(R200Frame, 3);
    EXPECT_EQ(Effects(1, 32), 1);
    Reset();
  }
}

TEST_F(R200, AnUnboundEntry100EndsTheAmbushWithItsMessageAreaArmedAndTheFlagClear) {
  // No character is placed for entry 100, which is the condition under test.
  Start(kIntro);
  PlayerTo(At(0));
  RoomFrames(R200Frame, 3);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));
  EXPECT_FALSE(Traced("CamSetById 2"));
  PlayerTo(At(2));
  RoomFrames(R200Frame, 2);
  EXPECT_FALSE(scene_test::Recorded().messages.empty());
}

// The wave's trigger, frame by frame: the player's yaw and whether it stands in area 3 or 11.
TEST_F(R200, TheWaveStartsOnThe16thFrameInARowFacingBackOrAtOnceInArea11) {
  // One frame of the player's state; area -1 means standing in no area, with only the yaw set.
  struct Frame {
    float yaw;
    int area = -1;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    bool started;
  };
  const auto run = [](int n, float yaw, int area = -1) { return std::vector<Frame>(n, Frame{yaw, area}); };
  const auto cat = [](std::vector<Frame> a, const std::vector<Frame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The yaw range takes in 0 and 3.14 but not 3.15, just past pi. A break resets the count: 15
  // frames at 1.0, one at -0.01 and 15 more make 31 frames but no row longer than 15, so nothing
  // starts, while a 16th after the break does it. One frame in area 3 breaks the row even at a
  // good yaw, and area 11 needs neither row nor yaw.
  const Case cases[] = {
      {"16 at 0", run(16, 0.0f), true},
      {"16 at 3.14", run(16, 3.14f), true},
      {"15 at 1.5", run(15, 1.5f), false},
      {"16 at 3.15", run(16, 3.15f), false},
      {"a negative yaw restarts", cat(cat(run(15, 1.0f), run(1, -0.01f)), run(15, 1.0f)), false},
      {"then the 16th", cat(cat(run(15, 1.0f), run(1, -0.01f)), run(16, 1.0f)), true},
      {"area 3 restarts", cat(cat(run(15, 1.0f), run(1, 1.0f, 3)), run(15, 1.0f)), false},
      {"area 11 at once", run(1, -1.0f, 11), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watching();
    for (const Frame& f : c.frames) {
      if (f.area >= 0)
        PlayerTo(At(f.area), f.yaw);
      else
        PlayerTo(Vec4{-50000.0f, 0.0f, -50000.0f, 1.0f}, f.yaw);
      RoomFrames(R200Frame, 1);
    }
    // One more frame lets a start decided on the last listed frame reach the trace. It must not
    // count towards the row, or the 15-frame cases would start.
    PlayerAway();
    RoomFrames(R200Frame, 1);
    EXPECT_EQ(Traced(kWaveSound), c.started);
    Reset();
  }
}

TEST_F(R200, TheWaveSpawnsItsSevenUnderList1AndNoneUnderAnotherWhoseMusicStopsAtOnce) {
  for (int list : {1, 2}) {
    SCOPED_TRACE(list);
    g_SystemWork->game.enemySetList = static_cast<uint8_t>(list);
    Watching();
    // Entries 106 to 112 are the wave's seven.
    for (int n = 106; n <= 112; ++n) SetEntry(n);
    PlayerTo(At(11));
    RoomFrames(R200Frame, 3);
    ASSERT_TRUE(Traced(kWaveSound));
    // All seven are looked up under either list; only the "made" in their trace lines tells
    // whether a character came of it.
    EXPECT_EQ(Calls("ActorFindEnemy"), 7);
    int made = 0;
    for (const std::string& s : Lines("ActorFindEnemy")) made += s.find("made") != std::string::npos;
    EXPECT_EQ(made, list == 1 ? 7 : 0);
    EXPECT_TRUE(Traced("BgmRoomStop"));  // no enemy of the family: the music stops at once
    Reset();
  }
  // Reset does not touch the list number, which is global game data.
  g_SystemWork->game.enemySetList = 0;
}

TEST_F(R200, TheChapterEndFillsTheShopAsListedAndEndsChapter5ThroughDoorArea9) {
  ShopStockReset();
  g_SystemWork->game.playthroughCount = 0;
  Start(kIntro | kAmbush);
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R200Frame, "SceChapterEnd 5 9", 20));
  EXPECT_TRUE(Traced("RoomFlagSet 2"));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r200s00.evd"));
  EXPECT_TRUE(Traced("ProgressFlagSet 40"));
  EXPECT_NE(SysFlagTest(ROOM_SYS_FLAG_SCENE), 0);
  // Compared slot by slot, so the order counts as well as the content.
  const int16_t items[] = {5, 84, 126, 39, 41, 47, 54, 148, 69, 170, 33, 35, 37, 44, 46, 48, 66, 67, 68};
  // The index outlives the loop: after 19 items it points at slot 19, which must hold the end
  // mark. The upgrade rows below use r the same way, with slot 10 after ten rows.
  int i = 0;
  for (; i < static_cast<int>(std::size(items)); ++i) {
    EXPECT_EQ(g_ShopStock.items[i].id, items[i]) << i;
    EXPECT_EQ(g_ShopStock.items[i].count, 1) << i;
  }
  EXPECT_EQ(g_ShopStock.items[i].id, SHOP_EMPTY);
  struct Row {
    int16_t weapon;
    uint8_t levels[4];
  };
  const Row rows[] = {{35, {4, 3, 3, 4}},  {37, {3, 2, 2, 3}}, {39, {2, 2, 2, 2}}, {41, {2, 1, 1, 2}},
                      {44, {4, 1, 3, 4}},  {46, {4, 1, 3, 4}}, {47, {2, 1, 2, 2}}, {48, {4, 1, 2, 3}},
                      {148, {2, 1, 1, 1}}, {54, {1, 1, 1, 2}}};
  int r = 0;
  for (; r < static_cast<int>(std::size(rows)); ++r) {
    EXPECT_EQ(g_ShopStock.upgrades[r].weapon, rows[r].weapon) << r;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_ShopStock.upgrades[r].levels[k], rows[r].levels[k]) << r << " " << k;
  }
  EXPECT_EQ(g_ShopStock.upgrades[r].weapon, SHOP_EMPTY);
  ShopStockReset();
}

TEST_F(R200, TheChapterEndStopsTheWaveWatchersWait) {
  g_SystemWork->game.enemySetList = 1;
  Watching();
  // Type 0x11 lies within the counted range 0x10 to 0x20, unlike the 0x40 of entries 100 and 102,
  // so the music keeps playing until something else ends the wait.
  Placed(90, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0x11);  // a family character: the wave waits for it
  PlayerTo(At(11));
  RoomFrames(R200Frame, 3);
  ASSERT_TRUE(Traced(kWaveSound));
  EXPECT_FALSE(Traced("BgmRoomStop"));
  // Written straight into the room's state, so the watcher's own reading of the flag is tested
  // without the chapter end's script.
  RoomGetState(kRoom)->flags |= kChapterEnd;
  RoomFrames(R200Frame, 2);
  EXPECT_TRUE(Traced("BgmRoomStop"));
  g_SystemWork->game.enemySetList = 0;
}

TEST_F(R200, TheSceneCallbackStopsTheMusicAtCut20Frame2AndPutsThePartnerByThePlayer) {
  Start(kIntro);
  EnemyBase* partner = Partner(Vec4{500.0f, 0.0f, 0.0f, 1.0f});
  PlayerTo(Vec4{100.0f, 0.0f, 200.0f, 1.0f}, 1.25f);
  EvtSceneFunc f = nullptr;
  ASSERT_TRUE(EvtFindFunc(&f, "evt_r200s00_func"));
  EventInstance e;
  // Frame 3 comes first to show that the stop belongs to frame 2 exactly, not to any frame from
  // there on.
  e.phase = EVT_PHASE_FRAME, e.cut = 20, e.frame = 3;
  f(&e, 0);
  EXPECT_EQ(Calls("BgmRoomStop"), 0);
  e.frame = 2;
  f(&e, 0);
  EXPECT_EQ(Calls("BgmRoomStop"), 1);
  e.phase = EVT_PHASE_END;
  f(&e, 0);
  // The end phase stops the music once more, whether or not cut 20 did so before.
  EXPECT_EQ(Calls("BgmRoomStop"), 2);
  EXPECT_FLOAT_EQ(partner->position.z, 200.0f);
  EXPECT_FLOAT_EQ(partner->rotation.y, 1.25f);
}

TEST_F(R200, SetObject54SwingsOpenOverThirtyFramesOnArea8) {
  SetObjects({{54}});
  Start(kIntro | kAmbush);
  AreaTrigger(8);  // the prompt used
  // Ten frames more than the swing takes, so the angle is read at rest.
  RoomFrames(R200Frame, 40);
  EXPECT_TRUE(Traced("SndSeRequest 6 91"));
  EXPECT_NEAR(RoomSetObjPart(54)->rotation.x, 1.7f, 1e-4f);
  EXPECT_NE(RoomGetState(kRoom)->flags & kObj54, 0u);
}

TEST_F(R200, AbsentCollisionBlocksAndAMissingSetObjectAreFaultsThatStopNothing) {
  Start(kIntro | kObj54);  // no set objects at all
  RoomFrames(R200Frame, 2);
  EXPECT_TRUE(Traced("RoomFault no set object 54"));
  Reset();
  for (const std::vector<int>& absent : {std::vector<int>{1}, std::vector<int>{14}, std::vector<int>{1, 14}}) {
    enemy100_ = Placed(100, Vec4{11000.0f, 0.0f, 500.0f, 1.0f});
    Start(kIntro, absent);
    PlayerTo(At(0));
    RoomFrames(R200Frame, 2);
    EvtSkip();
    Deactivate(enemy100_);
    PlayerAway();
    RoomFrames(R200Frame, 3);
    for (int n : absent) EXPECT_TRUE(Traced("RoomFault collision block " + std::to_string(n))) << n;
    // The exact count shows that a missing block causes its own fault and no further ones: two for
    // blocks 1 and 14 together.
    EXPECT_EQ(Calls("RoomFault"), static_cast<int>(absent.size()));
    // Area 138 still opens without the blocks, so the ambush's ending runs through past the fault.
    EXPECT_NE(AreaIsEnabled(138), 0);
    PlayerTo(At(11));
    RoomFrames(R200Frame, 2);
    EXPECT_TRUE(Traced(kWaveSound));  // the wave still watches
    Reset();
  }
}

}  // namespace

}  // namespace room_st2_r200_test
