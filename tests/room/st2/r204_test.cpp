// Room 0x204: the quiet layout's chapter end and call, the arrival into the siege layout, the alarm by
// an engaged enemy, by 270 frames in the alarm zone or by the status flag, the march schedule, the
// chase scene at count 1 or 51 (or skipped by a hit on entry 81), the end of the enemies, the drop
// scene and set object 57 after a snapshot load or a leave, the swings' landing by the press frame,
// the gate scene and its end state, the carried models' cleaner, the panels and doors, and bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "prog/enemy/hit/em_hit.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_work.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r204_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x204;
using room_test::Flag;
// Room flag masks: bit n is the number in the traced "RoomFlagSet n" line. Start takes them as the
// room's saved state, so kSiege | kBegun means a siege layout whose siege is already over, and no
// unit is placed for it.
constexpr uint32_t kChapterEnd = Flag(0), kSiege = Flag(1), kBegun = Flag(2), kGateScene = Flag(6);
constexpr uint32_t kCall14 = Flag(7), kDown = Flag(8), kGatesOpen = Flag(9);
// The index here is not the slot. With 79 and 83 left out, entry 81 is slot 7 but stands at index
// 6, so go through Unit() for a slot.
constexpr int kSlotEntries[] = {74, 75, 76, 77, 78, 80, 81, 82, 84};  // slots 0 to 10 but 5 and 9
const Vec4 kHome{5000.0f, 0.0f, 5000.0f, 1.0f};  // the player where no start condition holds

// The coordinates are rounded to whole units, so the result has to match the traced "Send" line
// character for character, value included.
std::string SendLine(int slot, float x, float y, float z, int value) {
  char line[96];
  std::snprintf(line, sizeof line, "Send %d to %.0f %.0f %.0f value %d", slot, x, y, z, value);
  return line;
}

class R204 : public St2Test {
 protected:
  // The base set-up runs first, then the globals the room reads at its entry are put to a known
  // state, since they outlive a single test.
  void SetUp() override {
    St2Test::SetUp();
    SystemWorkGame& g = g_SystemWork->game;
    g.currentRoom = kRoom;
    g.enemySetList = 3;
    // Arriving from 0x203 keeps the default layout quiet. The arrival test changes both fields to
    // 0x205 and 1 to get the siege.
    g.previousRoom = 0x203, g.roomOption = 0;
    for (uint32_t& w : g.progressFlags) w = 0;
    for (uint32_t& w : g.doorUnlockFlags) w = 0;
    // Flag 64 raises the alarm, 65 means the player is in the alarm zone, 1 is set when the siege
    // begins, 2 when it ends, and 0 once gate 6 was seen open. One left set would trip a later
    // test.
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 64u, 65u}) FlagArrayClear(n);
    StatFlagClear(8);
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESUME;
    SetObjects({{12}, {20}, {23}, {24}, {28}, {52}, {53}, {54}, {55}, {57}, {58}, {59}, {60}, {61}});
    Areas();
    PlayerTo(kHome);
    // An idle player lets the chase scene start at count 1. Tests that want the march alone set
    // this to 1 before the alarm.
    player_->routine[0] = 0;  // idle
    lever_ = LeverAt(8);
    gate11_ = GateAt(11);
    gate6_ = GateAt(6);
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    SystemWorkGame& g = g_SystemWork->game;
    g.enemySetList = 0;
    g.previousRoom = 0, g.roomOption = 0;
    for (uint32_t& w : g.progressFlags) w = 0;
    St2Test::TearDown();
  }
  // Builds the areas anew, so a test that starts the room several times calls this before a Start
  // to undo the areas switched off or used up by the last one.
  void Areas() {
    std::vector<scene_test::AreaDef> aev{ScriptArea(2), ScriptArea(5), ScriptArea(6)};
    for (uint8_t id : {7, 9, 10, 11, 13, 15, 16, 17, 18, 19, 25, 26}) aev.push_back(PresenceArea(id));
    for (uint8_t id : {8, 22, 23}) {
      scene_test::AreaDef a = ScriptArea(id, false);
      a.trigger = 0;  // the one-shots' prompts
      aev.push_back(a);
    }
    Build(aev, {ItemArea(136), ItemArea(129), ItemArea(135)});
  }
  // The numbers in absent are blocks left out of the room's data file, which is how the tests get
  // missing motions and models.
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    St2Test::Start(kRoom, flags, room_test::R204File(absent), R204Init);
  }
  // The siege's nine units, entry 81 (slot 7) among them, each at its own place near the player.
  void Garrison() {
    // Call this before Start, because the room looks for its placed units during its init. The
    // 1000 steps in x keep the nine apart.
    for (int k = 0; k < 9; ++k) units_[k] = Placed(kSlotEntries[k], Vec4{1000.0f * k, 0.0f, 1000.0f, 1.0f});
  }
  // Turns a slot into its unit through entry 74 + slot: slot 7 is entry 81, found at index 6.
  // Slots 5 and 9 have no entry and give null.
  EnemyBase* Unit(int slot) {
    for (int k = 0; k < 9; ++k)
      if (kSlotEntries[k] == 74 + slot) return units_[k];
    return nullptr;
  }
  // The siege layout with its units placed, the alarm raised on the next frame: the frames until the
  // count's first pass have run.
  void Alarm() {
    // The ASSERTs in this helper leave the helper only, not the calling test, so a failed alarm
    // shows up as further failures in the caller.
    Garrison();
    Start(kSiege);
    RoomFrames(R204Frame, 2);
    ASSERT_FALSE(Traced("RoomFlagSet 2"));
    FlagArraySet(64);
    RoomFrames(R204Frame, 1);  // count 1
    ASSERT_TRUE(Traced("RoomFlagSet 2"));
  }
  // Room frames until the count reaches n (the pass of count n run), from the pass of count `at`.
  static void ToCount(int& at, int n) {
    // Relies on one count per room frame, so n must not be below at. From count 1, ToCount(count,
    // 37) runs 36 frames.
    RoomFrames(R204Frame, n - at);
    at = n;
  }
  // A missing object gives -1, which cannot be mistaken for the ground at 0 or the raised height
  // of 5300.
  static float Y(int n) { return SetObjGet(n) ? SetObjGet(n)->position.y : -1.0f; }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND); }

  EnemyBase* units_[9] = {};
  EnemyBase* lever_ = nullptr;
  EnemyBase* gate11_ = nullptr;
  EnemyBase* gate6_ = nullptr;
};

TEST_F(R204, TheQuietLayoutsChapterEndPlacesThePlayerEndsChapter6AndMakesCall14) {
  EnemyBase* partner = Partner(At(3));
  // This is status flag 101. It is set here so that the check further down proves the chapter end
  // clears it along with removing the partner.
  StatFlagSet(3 * 32 + 5);
  Start(0);
  EXPECT_FALSE(Shown(20));
  EXPECT_TRUE(Shown(58));
  EXPECT_TRUE(Shown(60));
  EXPECT_FALSE(Shown(61));
  EXPECT_EQ(AreaIsEnabled(7), 0);
  EXPECT_NE(AreaIsEnabled(18), 0);
  EXPECT_NE(AreaIsEnabled(13), 0);
  EXPECT_TRUE(Traced("EffSpawn 1 2") && Traced("EffSpawn 1 3"));
  EXPECT_FLOAT_EQ(Y(57), 5300.0f);
  EXPECT_EQ(AreaIsEnabled(15), 0);
  EXPECT_TRUE(Traced("ReadModuleGet"));
  EXPECT_FALSE(Traced("BgmPlay"));
  PlayerTo(At(2));
  ASSERT_TRUE(FramesUntil(R204Frame, "SceChapterEnd 6 -1", 20));
  // Call 14 comes after the chapter end, so a few more frames are needed before its trace and flag
  // 7 can be checked.
  RoomFrames(R204Frame, 5);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r204s00.evd"));
  EXPECT_LT(Position("BgmRoomFadeTo"), Position("EvtPlay event/evd/r204s00.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r204s00.evd"), Position("BgmRoomFadeBack"));
  EXPECT_TRUE(Traced("ProgressFlagSet 45"));
  EXPECT_NEAR(player_->position.x, 124.281f, 1e-3f);
  EXPECT_NEAR(player_->position.z, -51745.4f, 1e-1f);
  EXPECT_NEAR(player_->rotation.y, -2.65682f, 1e-5f);
  // The partner may still be in its pool with a delete request pending, so either a dead unit or a
  // requested delete counts as removed.
  EXPECT_FALSE(UnitIsLive(partner) && !(partner->flags & UNIT_DELETE_REQUESTED));
  EXPECT_EQ(StatFlagTest(3 * 32 + 5), 0);
  EXPECT_LT(Position("SceChapterEnd 6 -1"), Position("SsCommCall"));
  EXPECT_EQ(RoomGetState(kRoom)->flags & (kChapterEnd | kCall14), kChapterEnd | kCall14);
}

// The player stands in area 2 in both cases, which shows that flag 0 keeps the chapter end from
// playing again while flag 7 alone decides about the call.
TEST_F(R204, AnEntryAfterTheChapterEndMakesCall14OnlyWhileItWasNotMade) {
  for (const auto& [flags, calls] : {std::pair{kChapterEnd, 1}, std::pair{kChapterEnd | kCall14, 0}}) {
    EvtTaskKillAll();
    Trace().clear();
    Areas();
    PlayerTo(At(2));
    Start(flags);
    RoomFrames(R204Frame, 3);
    EXPECT_EQ(Calls("SsCommCall"), calls) << flags;
    EXPECT_FALSE(Traced("ReadModuleGet"));
    EXPECT_FALSE(Traced("SceChapterEnd 6 -1"));
  }
}

TEST_F(R204, TheArrivalFrom205ThroughEntrance1SetsUpTheSiegeWithItsUnitsAndTheIntroOnce) {
  Garrison();
  // Both values are needed: previous room 0x205 and entrance 1. The last part of this test changes
  // only the entrance to 0 and gets no siege.
  g_SystemWork->game.previousRoom = 0x205, g_SystemWork->game.roomOption = 1;
  Start(0);
  EXPECT_TRUE(Traced("ProgressFlagSet 45"));
  EXPECT_TRUE(Traced("EnemySetListLoad"));
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_TRUE(Traced("CamSetById 2"));
  EXPECT_TRUE(Traced("BgmPlay"));
  for (int n : {20, 23, 24, 61}) EXPECT_TRUE(Shown(n)) << n;
  for (int n : {58, 59, 60}) EXPECT_FALSE(Shown(n)) << n;
  for (int a : {7, 9, 10, 11, 26}) EXPECT_NE(AreaIsEnabled(a), 0) << a;
  for (int a : {13, 16, 18, 19}) EXPECT_EQ(AreaIsEnabled(a), 0) << a;
  EXPECT_FLOAT_EQ(SetObjGet(28)->rotation.y, -2.72f);
  EXPECT_TRUE(Traced("EffSpawn 1 1") && Traced("EffSpawn 1 4"));
  // Every slot's entry marked; entries 79 and 83 untouched; the chaser's carried model with its effect.
  for (int n : kSlotEntries)
    EXPECT_NE(g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED, 0) << n;
  EXPECT_EQ(Count("ObjCreateModel"), 1);
  EXPECT_TRUE(Traced("EffSpawn 0 45"));
  EXPECT_TRUE(Traced("RoomFault carried model core slots 7 and 8"));  // no core package here
  // The intro skipped: the slots run again, the player's lock is off.
  RoomFrames(R204Frame, 1);
  // One frame has run first, so the intro is under way when it is skipped. The skip must still
  // release the paused units and the player's lock.
  EvtSkip();
  RoomFrames(R204Frame, 2);
  EXPECT_FALSE(Unit(0)->flags & UNIT_PAUSE_RUNNER);
  EXPECT_EQ(g_SystemWork->room.gameFlags & (GAME_FLAG_FREEZE_PLAYER | GAME_FLAG_INPUT_LOCKED), 0u);

  // The second arrival: the layout, no intro.
  EvtTaskKillAll();
  Trace().clear();
  // Passes on the flags the first arrival left, flag 1 among them, which is what holds the intro
  // back this time.
  Start(RoomGetState(kRoom)->flags);
  EXPECT_FALSE(Traced("CamSetById 2"));
  EXPECT_TRUE(Traced("BgmPlay"));

  // Back through entrance 0: the siege is over, nobody is placed and the entries are cleared.
  EvtTaskKillAll();
  Trace().clear();
  g_SystemWork->game.roomOption = 0;
  // Flag 1 is set but the entrance is 0, so the room marks the siege as begun at once, without
  // music, carried model or enabled entries.
  Start(kSiege);
  EXPECT_TRUE(Traced("RoomFlagSet 2"));
  EXPECT_FALSE(Traced("BgmPlay"));
  EXPECT_EQ(Count("ObjCreateModel"), 0);
  for (int n = 74; n <= 84; ++n) EXPECT_EQ(g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED, 0) << n;
}

TEST_F(R204, TheAlarmComesFromAnEngagedEnemyTheStatusFlagOr270FramesInTheZone) {
  enum class Cause { kEngaged, kStatus, kZone };
  // Each cause gets a fresh siege layout. The three quiet frames before it show that the alarm
  // does not come by itself.
  for (Cause cause : {Cause::kEngaged, Cause::kStatus, Cause::kZone}) {
    SCOPED_TRACE(static_cast<int>(cause));
    Trace().clear();
    Garrison();
    Start(kSiege);
    RoomFrames(R204Frame, 3);
    ASSERT_FALSE(Traced("RoomFlagSet 2"));
    if (cause == Cause::kEngaged) Fighter(Vec4{0.0f, 0.0f, 9000.0f, 1.0f}, true);
    if (cause == Cause::kStatus) StatFlagSet(8);
    if (cause == Cause::kZone) {
      FlagArraySet(65);
      // Were the count kept, 200 + 269 frames would pass 270 long before the checks. The one frame
      // outside resets it, so 269 is still quiet and the next frame, the 270th, raises the alarm.
      RoomFrames(R204Frame, 200);
      FlagArrayClear(65);  // leaving the zone starts the count again
      RoomFrames(R204Frame, 1);
      FlagArraySet(65);
      RoomFrames(R204Frame, 269);
      EXPECT_EQ(FlagArrayTest(64), 0);
      EXPECT_FALSE(Traced("RoomFlagSet 2"));
    }
    RoomFrames(R204Frame, 1);
    EXPECT_TRUE(Traced("RoomFlagSet 2"));
    EXPECT_NE(FlagArrayTest(1), 0);
    // The zone raises the alarm by setting flag 64 itself. An engaged enemy or the status flag
    // starts the siege without it, so code must not take flag 64 as the sign that the siege began.
    EXPECT_EQ(FlagArrayTest(64) != 0, cause == Cause::kZone);
    EXPECT_TRUE(Traced("BgmControl"));
    for (int n = 74; n <= 84; ++n) EXPECT_EQ(g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED, 0) << n;
    EvtTaskKillAll();
    ReleaseCharacters();
    // The room's saved flags have to go back to 0, or the next cause would start with the siege
    // already begun.
    RoomGetState(kRoom)->flags = 0;
    for (uint32_t n : {1u, 64u, 65u}) FlagArrayClear(n);
    StatFlagClear(8);
  }
}

TEST_F(R204, TheMarchSendsEachSlotAtItsCountAndSetObject57LowersAfterCount300) {
  player_->routine[0] = 1;  // not idle: no chase scene
  Alarm();
  struct Row {
    int count, slot;
    Vec4 point;
  };
  const Vec4 a{0.0f, 0.0f, -58919.0f, 1.0f}, b{-9690.0f, 0.0f, -23661.0f, 1.0f}, c{7890.0f, 0.0f, -24661.0f, 1.0f};
  // Rows must stay in rising count order, and rows of one count in the order of their sends,
  // because the traced lines are compared as a whole list.
  const Row rows[] = {{38, 0, a},  {49, 2, b},  {70, 3, c},   {80, 10, c},  {95, 1, c},   {100, 4, a},
                      {110, 7, a}, {110, 2, a}, {112, 8, a},  {115, 6, a},  {130, 7, a},  {130, 2, a},
                      {150, 7, a}, {150, 2, a}, {249, 2, a},  {270, 3, a},  {280, 10, a}, {295, 1, a}};
  int count = 1;
  std::vector<std::string> expected;
  for (size_t k = 0; k < std::size(rows); ++k) {
    const Row& r = rows[k];
    // Only the first row of a count moves the frames on. It stops one short to prove nothing is
    // sent early: for 110 it runs to 109 and finds six lines, then runs to 110.
    if (r.count > count) {
      ToCount(count, r.count - 1);
      EXPECT_EQ(Lines("Send"), expected) << "before count " << r.count;
      ToCount(count, r.count);
    }
    expected.push_back(SendLine(r.slot, r.point.x, r.point.y, r.point.z, 1));
    // Sends of one count arrive in the same frame, so the list is compared only at the last row of
    // that count: eight lines at 110, after slots 7 and 2.
    if (k + 1 == std::size(rows) || rows[k + 1].count != r.count) {
      EXPECT_EQ(Lines("Send"), expected) << "at count " << r.count;
    }
  }
  ToCount(count, 300);
  EXPECT_FLOAT_EQ(Y(57), 5300.0f);
  ToCount(count, 310);
  // The object still hangs at 5300 on count 300, then ten passes take 7.0666666 each, giving about
  // 5229.33.
  EXPECT_NEAR(Y(57), 5300.0f - 10.0f * 7.0666666f, 1e-2f);
  EXPECT_EQ(Lines("Send"), expected);
}

TEST_F(R204, TheChaseSceneStartsAt1OrAt51OrIsSkippedByAHitOnEntry81) {
  struct Case {
    const char* name;
    bool idleAt1, hit, few;
    int cam15, cam16;  // the count of each camera (0: none)
    const char* mode;  // the event mode the scene starts
  };
  const Case cases[] = {
      {"idle at 1", true, false, false, 1, 51, "SceEventModeOnKeepSounds"},
      {"busy at 1", false, false, false, 0, 51, "SceEventModeOn"},
      {"entry 81 hit by 1", true, true, false, 0, 36, "SceEventModeOn"},
      {"three enemies or fewer", true, false, true, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_->routine[0] = c.idleAt1 ? 0 : 1;
    Garrison();
    if (c.few)
      for (int k = 3; k < 9; ++k) Deactivate(units_[k]);
    // The timer is set before the alarm so that the hit is already there at count 1, where the
    // room looks for it.
    if (c.hit) EmHitSetTimer(&Unit(7)->hitRecord, 0, 5);
    Start(kSiege);
    RoomFrames(R204Frame, 2);
    FlagArraySet(64);
    int cam15 = 0, cam16 = 0, end = 0;
    for (int frame = 1; frame <= 160; ++frame) {
      RoomFrames(R204Frame, 1);
      // Made idle after the first frame, so the "busy at 1" case misses the start at count 1 and
      // finds the player idle at 51.
      player_->routine[0] = 0;
      if (!cam15 && Traced("CamSetById 15")) cam15 = frame;
      if (!cam16 && Traced("CamSetById 16")) cam16 = frame;
      if (!end && Traced("SceEventModeOff")) end = frame;
    }
    EXPECT_EQ(cam15, c.cam15);
    // The frame of count 51: 51 frames in, or 17 after a hit took the count from 1 to 35 (36 the next).
    EXPECT_EQ(cam16, c.cam16 ? (c.hit ? 51 - 34 : 51) : 0);
    if (c.mode) {
      EXPECT_TRUE(Traced(c.mode));
      // The scene ends at count 140. After a hit frame n has count n + 34, so the end comes in
      // frame 106.
      EXPECT_EQ(end, c.hit ? 140 - 34 : 140);
      EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_PLAYER, 0u);
      EXPECT_EQ(g_SystemWork->stopFlags & STOP_PLAYER, 0u);
      EXPECT_TRUE(Traced(SendLine(7, 0.0f, 0.0f, -58919.0f, 8)));
      EXPECT_FLOAT_EQ(Unit(7)->rotation.y, 1.44f);  // the player east of 0
    } else {
      EXPECT_FALSE(Traced("SceEventModeOn"));
      EXPECT_FALSE(Traced("SceEventModeOnKeepSounds"));
    }
    // Slot 7 is sent to the player's own place only by a scene that started at count 1. The later
    // start goes straight to the march point with value 8.
    EXPECT_EQ(Traced(SendLine(7, kHome.x, kHome.y, kHome.z, 8)), c.cam15 != 0);
    EXPECT_EQ(Traced(SendLine(0, 0.0f, 0.0f, -58919.0f, 1)), true);  // the march, hit or not
    EvtTaskKillAll();
    ReleaseCharacters();
    Trace().clear();
    RoomGetState(kRoom)->flags = 0;
    // The march and scene flags survive a killed task, so they are cleared by hand. The alarm flag
    // 64 would otherwise start the next siege before its units are checked.
    for (uint32_t n : {1u, 2u, 4u, 64u}) FlagArrayClear(n);
    g_SystemWork->room.gameFlags = 0;
    g_SystemWork->stopFlags = 0;
  }
}

TEST_F(R204, WithNoActiveEnemyLeftTheSlotsGoBackOnceAndTheMarchAndTheLoweringStop) {
  player_->routine[0] = 1;
  Alarm();
  RoomFrames(R204Frame, 40);  // count 41: slot 0 sent
  ASSERT_EQ(Calls("Send"), 1);
  for (EnemyBase* u : units_) Deactivate(u);
  RoomFrames(R204Frame, 1);
  // One send for slot 0 from count 38 and one for each of the nine slots as they are sent back.
  EXPECT_EQ(Calls("Send"), 1 + 9);
  EXPECT_TRUE(Traced(SendLine(10, 0.0f, 0.0f, -10400.0f, 12)));
  EXPECT_NE(FlagArrayTest(2), 0);
  // Enough frames to pass count 49, slot 2's turn, and count 300, where the lowering would start.
  // Ten sends and a height of 5300 show that both have stopped.
  RoomFrames(R204Frame, 400);
  EXPECT_EQ(Calls("Send"), 10);
  EXPECT_FLOAT_EQ(Y(57), 5300.0f);
  EXPECT_FALSE(Traced("CamSetById 12"));
}

TEST_F(R204, TheDropSceneLowersSetObject57ToTheGroundReleasesTheFarUnitsAndSetsFlag8Once) {
  player_->routine[0] = 1;
  Alarm();
  Unit(0)->position.z = -40000.0f;  // beyond -33000: released at the end
  Unit(2)->position = At(25);       // in the drop zone
  PlayerTo(Vec4{0.0f, 0.0f, -30000.0f, 1.0f});  // low and beyond -25000
  RoomFrames(R204Frame, 1);
  EXPECT_NE(FlagArrayTest(2), 0);
  std::vector<float> ys;
  // The sound marks the object's landing. The limit of 120 ends the loop if the scene never gets
  // there, and the ASSERT after it tells the two ends apart.
  for (int i = 0; i < 120 && !Traced("SndSeRequest 6 78"); ++i) {
    RoomFrames(R204Frame, 1);
    ys.push_back(Y(57));
    if (ys.size() == 2) {
      EXPECT_NE(Unit(0)->flags & UNIT_PAUSE_RUNNER, 0u);  // held in the scene
    }
  }
  ASSERT_TRUE(Traced("SndSeRequest 6 78"));
  EXPECT_TRUE(Traced("CamSetById 12") && Traced("SndSeRequest 6 77"));
  EXPECT_EQ(Count("CamSetById 12"), 1);
  ASSERT_GT(ys.size(), 3u);
  // At 88.333336 a frame the full 5300 takes 60 frames, well inside the loop's limit and over
  // twelve times faster than the march's lowering.
  EXPECT_NEAR(ys[0] - ys[1], 88.333336f, 1e-2f);
  EXPECT_FLOAT_EQ(ys.back(), 0.0f);
  EXPECT_NE(AreaIsEnabled(15), 0);
  // A unit caught in area 25 is sent to the middle of that area with value 10, apart from the
  // general send back with value 12.
  EXPECT_TRUE(Traced(SendLine(2, At(25).x, At(25).y, At(25).z, 10)));
  RoomFrames(R204Frame, 20);
  EXPECT_TRUE(Traced("ActorRelease"));
  EXPECT_TRUE(Traced("RoomFlagSet 8"));
  EXPECT_TRUE(Traced(SendLine(1, 0.0f, 0.0f, -10400.0f, 12)));
  EXPECT_FALSE(Traced(SendLine(0, 0.0f, 0.0f, -10400.0f, 12)));  // released
  EXPECT_FALSE(Unit(1)->flags & UNIT_PAUSE_RUNNER);
  EXPECT_EQ(Count("CamSetById 12"), 1);
}

TEST_F(R204, TwoStartConditionsOfOneFrameStartOneDropScene) {
  player_->routine[0] = 1;
  Alarm();
  Unit(0)->position.z = -29000.0f;  // beyond -28000 from count 450
  // From count 1 this gives 449, one short of the unit's condition. The object has only come down
  // to about 4247 by then, so its height is set by hand below.
  RoomFrames(R204Frame, 448);      // count 449
  EXPECT_FALSE(Traced("CamSetById 12"));
  SetObjGet(57)->position.y = 1000.0f;                // below 1800 as it lowers
  PlayerTo(Vec4{0.0f, 0.0f, -30000.0f, 1.0f});        // and the player beyond -25000
  RoomFrames(R204Frame, 30);
  EXPECT_EQ(Count("CamSetById 12"), 1);
  // The task count is the real proof: a second drop scene would make it four, even if its camera
  // line never came.
  EXPECT_EQ(Count("RoomTaskStart"), 3);  // the cleaner, the siege and one drop scene
}

TEST_F(R204, SetObject57StaysDownOnASnapshotLoadWithFlag8AndLeavingClearsFlag8) {
  struct Case {
    bool resume;
    uint32_t flags;
    float y;
    int area15;
  };
  // Both the snapshot load and flag 8 are needed for the object to start on the ground with area
  // 15 on. Either one alone leaves it at 5300.
  for (const Case& c : {Case{true, kDown, 0.0f, 1}, Case{false, kDown, 5300.0f, 0}, Case{true, 0, 5300.0f, 0}}) {
    SCOPED_TRACE(std::to_string(c.resume) + " " + std::to_string(c.flags));
    if (c.resume)
      g_SystemWork->sysFlags |= SYS_FLAG_RESUME;
    else
      g_SystemWork->sysFlags &= ~SYS_FLAG_RESUME;
    Areas();
    Start(c.flags);
    EXPECT_FLOAT_EQ(Y(57), c.y);
    EXPECT_EQ(AreaIsEnabled(15), c.area15);
    // Leaving clears flag 8, so a normal return finds the object raised again. The snapshot load
    // keeps it down because it does not pass through these callbacks first.
    RoomExitCallbacksRun();
    EXPECT_EQ(RoomGetState(kRoom)->flags & kDown, 0u);
    EvtTaskKillAll();
  }
  // The last case leaves the resume bit set, and it would carry over to whatever runs next.
  g_SystemWork->sysFlags &= ~SYS_FLAG_RESUME;
}

TEST_F(R204, ASwingPressAtFrames5To70LandsNearAndEarlierLaterOrWithoutAMotionFar) {
  struct Case {
    int frame;  // the loop's frame at the press; -1 no player motions at all
    bool near;
  };
  // The near window includes both ends, so 5 and 70 land near while 4 and 71 land far.
  for (const Case& c : {Case{4, false}, Case{5, true}, Case{70, true}, Case{71, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.frame);
    Trace().clear();
    Areas();
    player_->motion = MotWork{};
    Start(kSiege | kBegun, c.frame < 0 ? std::vector<int>{33, 34, 35, 37} : std::vector<int>{});
    PlayerTo(At(5));
    RoomFrames(R204Frame, 2);  // the swing's start
    ASSERT_TRUE(Traced("SndSeRequest 1 41"));
    // The test plays the motion's part itself: marking it ended moves the swing from its start to
    // its loop, and later from the landing to its end.
    player_->motion.status = MOT_STATUS_AT_END;
    RoomFrames(R204Frame, 2);  // the loop
    ASSERT_TRUE(Traced("SndSeRequest 6 19"));
    // The press is judged by the motion's own time, not by the frames run, so any case can be set
    // directly.
    player_->motion.currentTime = static_cast<float>(c.frame);
    g_PadWork.TRG = ROOM_PAD_ACTION;
    RoomFrames(R204Frame, 1);
    g_PadWork.TRG = 0;
    // The -1 of the last case doubles as the frame the room reports when there is no motion to
    // read.
    const std::string line =
        "Swing 0 lands " + std::string(c.near ? "near" : "far") + " at frame " + std::to_string(c.frame);
    ASSERT_TRUE(Traced(line)) << Lines("Swing")[0];
    for (int k = 0; k < 40; ++k) RoomFrames(R204Frame, 1);
    // The far landing's sound belongs to the landing with motions, so the case without them has
    // neither this sound nor the near one.
    EXPECT_EQ(Traced("SndSeRequest 5 13"), !c.near && c.frame >= 0);
    EXPECT_EQ(Traced("SndSeRequest 5 5"), c.near);
    player_->motion.status = MOT_STATUS_AT_END;
    RoomFrames(R204Frame, 2);
    // The swing has to give back what it took from the player: the room light is on again and no
    // hit record stays active.
    EXPECT_NE(player_->flags & UNIT_ROOM_LIT, 0u);
    EXPECT_FALSE(EmHitIsActive(&player_->hitRecord));
    EvtTaskKillAll();
  }
}

TEST_F(R204, TheLandingPlacesThePlayerByTheSwingsPointAndSide) {
  // The two swings mirror each other: A adds its x offsets, B takes them away.
  for (int which : {0, 1}) {
    SCOPED_TRACE(which);
    Trace().clear();
    Areas();
    player_->motion = MotWork{};
    Start(kSiege | kBegun, {33, 34, 35, 37});  // no motions: the press lands far at once
    PlayerTo(At(which ? 6 : 5));
    // The button is held over all three frames, so the press is there whichever of them first
    // accepts it.
    g_PadWork.TRG = ROOM_PAD_ACTION;
    RoomFrames(R204Frame, 3);
    g_PadWork.TRG = 0;
    ASSERT_TRUE(Traced("Swing " + std::to_string(which) + " lands far at frame -1"));
    // The swing's point: (0, 5826, 5610) turned by its yaw, at its place.
    Mtx44 m;
    // The two swings face opposite ways, a quarter turn each, so the local 5610 along z ends up
    // along x before the swing's place is added.
    const Vec4 turn{0.0f, which ? 1.5707964f : -1.5707964f, 0.0f, 0.0f}, local{0.0f, 5826.0f, 5610.0f, 1.0f};
    MtxMakeRotXYZ(&m, &turn);
    Vec4 l{};
    MtxApplyPoint(&m, &local, &l);
    l.x += which ? -5114.0f : 5437.0f;
    l.z += which ? -20975.0f : -11079.0f;
    const float side = which ? -1.0f : 1.0f;
    // Swing 0 puts the player 1964 in x and 606 in z below the swing's point, swing 1 the same
    // amounts above it. The tolerance of 0.5 covers rounding in the matrix.
    EXPECT_NEAR(player_->position.x, l.x - side * 1964.0f, 0.5f);
    EXPECT_NEAR(player_->position.z, l.z - side * 606.0f, 0.5f);
    EvtTaskKillAll();
  }
}

TEST_F(R204, TheLeverPlaysTheGateSceneOnceAndLaterEntriesShowBothGatesOpen) {
  Start(0);
  RoomFrames(R204Frame, 2);
  EXPECT_EQ(EmLeverIsOn(lever_), 0);
  EXPECT_EQ(EmGateIsOpen(gate11_), 0);
  EXPECT_EQ(EmGateIsOpen(gate6_), 0);
  EXPECT_EQ(LeverOf(lever_)->mode, LEVER_MODE_STAYS_ON);
  // The test switches the lever on itself, so the room must notice the lever's state rather than
  // an action by the player.
  EmLeverSetOn(lever_);
  ASSERT_TRUE(FramesUntil(R204Frame, "CamSetById 13", 3));
  ASSERT_TRUE(FramesUntil(R204Frame, "RoomFlagSet 9", 100));
  EXPECT_LT(Position("CamSetById 13"), Position("EmGateOpen"));
  EXPECT_LT(Position("EmGateOpen"), Position("CamSetById 14"));
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  EXPECT_FALSE(player_->flags & UNIT_PAUSE_RUNNER);
  // The lever stays on, so these frames would start the scene again if flag 6 did not hold it
  // back.
  RoomFrames(R204Frame, 5);
  EXPECT_EQ(Count("CamSetById 13"), 1);

  EvtTaskKillAll();
  Trace().clear();
  // Lever and gates are put back first, so that their later state can only come from the entry
  // with flags 6 and 9.
  EmLeverSetOff(lever_);
  EmGateSetClosed(gate11_);
  EmGateSetClosed(gate6_);
  Start(kGateScene | kGatesOpen);
  RoomFrames(R204Frame, 3);
  EXPECT_NE(EmLeverIsOn(lever_), 0);
  EXPECT_NE(EmGateIsOpen(gate11_), 0);
  EXPECT_NE(EmGateIsOpen(gate6_), 0);
  EXPECT_FALSE(Traced("CamSetById 13"));
}

TEST_F(R204, Gate6SeenOpenAfterTheDropSendsTheEvenSlotsToTheGateEngaged) {
  Garrison();
  EmGateSetOpen(gate6_);
  Start(kSiege | kBegun | kDown | kGatesOpen | kGateScene);
  RoomFrames(R204Frame, 2);
  EXPECT_NE(FlagArrayTest(0), 0);
  EXPECT_EQ(Calls("Send"), 0);  // the siege over: no unit was placed
  EvtTaskKillAll();
  // Flag 0 marks that gate 6 was already seen open. Left set, it would suppress the sends this
  // second start is to show.
  FlagArrayClear(0);
  Trace().clear();
  // Without flag 2 the siege counts as still on, so the units get their slots, and flag 8 says the
  // drop is done. Only then does the open gate send anyone.
  Start(kSiege | kDown | kGatesOpen | kGateScene);
  RoomFrames(R204Frame, 1);
  // Slots 0 to 8 by twos, in that order. Slot 10 is even too but is not sent.
  EXPECT_EQ(Lines("Send"), (std::vector<std::string>{SendLine(0, -8927.0f, 6000.0f, -20216.0f, 12),
                                                    SendLine(2, -8927.0f, 6000.0f, -20216.0f, 12),
                                                    SendLine(4, -8927.0f, 6000.0f, -20216.0f, 12),
                                                    SendLine(6, -8927.0f, 6000.0f, -20216.0f, 12),
                                                    SendLine(8, -8927.0f, 6000.0f, -20216.0f, 12)}));
  RoomFrames(R204Frame, 3);
  EXPECT_EQ(Calls("Send"), 5);
}

TEST_F(R204, AnInactiveChaserLosesItsCarriedModelAndEffectsOnce) {
  Garrison();
  Start(kSiege);
  ModelObject* carried = nullptr;
  // Stops at the last live model. The room makes one carried model for this layout, so that is the
  // one found.
  for (ModelObject* o = static_cast<ModelObject*>(g_ObjPool.LiveHead()); o; o = static_cast<ModelObject*>(o->next))
    carried = o;
  ASSERT_NE(carried, nullptr);
  EXPECT_NE(carried->flags & UNIT_DATA_BOUND, 0u);
  RoomFrames(R204Frame, 2);
  EXPECT_NE(carried->flags & UNIT_DATA_BOUND, 0u);
  Deactivate(Unit(7));
  RoomFrames(R204Frame, 2);
  EXPECT_EQ(carried->flags & UNIT_DATA_BOUND, 0u);
}

TEST_F(R204, UnderList3Entry89OrEntry85GoesByTheLayoutAndAKilled85KeepsEntry89Out) {
  // A unit with a pending delete request counts as gone, since the pool may not have freed it by
  // the time of the check.
  const auto gone = [](EnemyBase* e) { return !UnitIsLive(e) || (e->flags & UNIT_DELETE_REQUESTED); };
  for (uint32_t flags : {kSiege | kBegun, 0u}) {
    SCOPED_TRACE(flags);
    Trace().clear();
    // Both entries are placed every time, so the check shows that the room removes the one that
    // does not fit its layout.
    EnemyBase* e89 = Placed(89, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
    EnemyBase* e85 = Placed(85, Vec4{0.0f, 0.0f, 91000.0f, 1.0f});
    Start(flags);
    const bool siege = (flags & kSiege) != 0;
    EXPECT_EQ(gone(e89), siege);
    EXPECT_EQ(gone(e85), !siege);
    EXPECT_EQ(Traced("ProgressFlagSet 88") && Traced("DoorUnlockSet 84"), siege);
    EvtTaskKillAll();
    ReleaseCharacters();
    for (uint32_t& w : g_SystemWork->game.progressFlags) w = 0;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
  }
  // Set number 85 killed under list 2: entry 89 is switched off before the room places its characters.
  Trace().clear();
  SetEntry(89);
  // The kill is recorded under list 2 while the room runs under list 3, so the room has to look in
  // the other list's bits.
  EmSetKillBitSet(85, 2);
  Start(0);
  EXPECT_EQ(EmSetEntryIsEnabled(89), 0);
  EXPECT_TRUE(Lines("ActorFindEnemy 89").empty());
  EXPECT_TRUE(Traced("ActorFindEnemy 85 none"));
  for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
}

TEST_F(R204, ThePanelsAndTheDoorsOpenByTheirStepsAndLaterEntriesShowThemOpen) {
  Start(0);
  // All three are set off together but run one after another, which is why 240 frames are allowed
  // before the final angles are checked.
  for (int area : {8, 22, 23}) AreaTrigger(area);
  RoomFrames(R204Frame, 240);  // one after another
  EXPECT_FLOAT_EQ(SetObjGet(54)->rotation.z, -1.73f);
  EXPECT_FLOAT_EQ(SetObjGet(55)->rotation.x, -1.73f);
  EXPECT_FLOAT_EQ(SetObjGet(52)->rotation.y, -2.83f);
  EXPECT_FLOAT_EQ(SetObjGet(53)->rotation.y, 2.83f);
  EXPECT_EQ(Count("SndSeRequest 6 91"), 2);
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(3) | Flag(4) | Flag(5)), Flag(3) | Flag(4) | Flag(5));
  // Turned back to zero so that the angles checked after the second start come from the saved
  // flags and not from the first run.
  for (int n : {52, 53, 54, 55}) SetObjGet(n)->rotation = Vec4{};
  EvtTaskKillAll();
  Areas();
  Start(Flag(3) | Flag(4) | Flag(5));
  RoomFrames(R204Frame, 2);
  EXPECT_FLOAT_EQ(SetObjGet(54)->rotation.z, -1.73f);
  EXPECT_FLOAT_EQ(SetObjGet(55)->rotation.x, -1.73f);
  EXPECT_FLOAT_EQ(SetObjGet(52)->rotation.y, -2.83f);
  EXPECT_FLOAT_EQ(SetObjGet(53)->rotation.y, 2.83f);
}

TEST_F(R204, BadDataIsALineNamingTheRoomAndTheStepAndTheRoomStillRuns) {
  struct Case {
    const char* name;
    std::vector<int> absent;
    bool noLever, noSetObjects;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {"no swings", {27, 28}, false, false, {"RoomFault blocks 27 and 28"}},
      {"no swing motions", {29, 33}, false, false, {"RoomFault motion block 29", "RoomFault motion block 33"}},
      {"no carried model", {41}, false, false, {"RoomFault carried model blocks 41 and 42"}},
      {"no unit motions", {39, 40}, false, false, {"RoomFault motion block 39", "RoomFault motion block 40"}},
      {"no lever", {}, true, false, {"RoomFault no lever at instance 8"}},
      {"no set objects", {}, false, true,
       {"RoomFault no set object 28", "RoomFault no set object 24", "RoomFault no set object 57"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace().clear();
    Areas();
    Garrison();
    if (c.noLever) {
      // The reset drops every instance, so both gates are registered again and the lever alone is
      // missing.
      EtcReset();
      EtcAt(11, kEtcGate, gate11_);
      EtcAt(6, kEtcGate, gate6_);
    }
    if (c.noSetObjects) SetObjects({{12}});
    Start(kSiege, c.absent);
    FlagArraySet(64);
    // Count 60 is past 38, where slot 0 is first sent. That send is the sign that the siege runs
    // on in spite of the bad data.
    RoomFrames(R204Frame, 60);
    for (const std::string& f : c.faults) EXPECT_TRUE(Traced(f)) << f;
    EXPECT_TRUE(Traced(SendLine(0, 0.0f, 0.0f, -58919.0f, 1)));  // the siege still marches
    EvtTaskKillAll();
    ReleaseCharacters();
    RoomGetState(kRoom)->flags = 0;
    for (uint32_t n : {1u, 2u, 4u, 64u}) FlagArrayClear(n);
    g_SystemWork->room.gameFlags = 0;
    g_SystemWork->stopFlags = 0;
    if (c.noLever) {
      // The next case needs the full set again, so the reset is repeated and the lever and both
      // gates are registered at their usual instances.
      EtcReset();
      EtcAt(8, kEtcLever, lever_);
      EtcAt(11, kEtcGate, gate11_);
      EtcAt(6, kEtcGate, gate6_);
    }
    if (c.noSetObjects)
      SetObjects({{12}, {20}, {23}, {24}, {28}, {52}, {53}, {54}, {55}, {57}, {58}, {59}, {60}, {61}});
  }
}

}  // namespace

}  // namespace room_st2_r204_test
