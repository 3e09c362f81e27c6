// Room 0x300: the set-up by its flags, the searchlight's sweep and its stop, the reinforcement queue,
// entries 3 and 4 back from room 0x301, the floating object, the three scenes played and skipped, the
// figure's files by the costume, and the beam with its mirrors and the lift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r300_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x300;
constexpr uint32_t kSeen = Flag(0) | Flag(1);  // the opening played, the first visit done
constexpr uint32_t kRaid = Flag(2), kKidnap = Flag(3), kSolved = Flag(5), kLampDown = Flag(6), kBeamOn = Flag(7);
constexpr uint32_t kAmbush = Flag(8), kPair = Flag(9);
constexpr float kPi = 3.14159265f;
const int kQueue[8] = {68, 60, 10, 62, 12, 76, 61, 79};
const Vec4 kHead{-20000.0f, -10000.0f, -10000.0f, 1.0f};

class R300 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;  // the entries the tests enable are this room's
    Areas();
    PlayerAway();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {1, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}) areas.push_back(ScriptArea(id));
    areas.push_back(PresenceArea(8));
    Build(areas);
  }
  // The room's set objects: the searchlight's head at kHead, the mirrors at the yaws given.
  void Objects(float yaw60 = 3.776878f, float yaw61 = 0.85f) {
    std::vector<scene_test::SetRecord> records;
    for (uint8_t n : {0, 19, 21, 22, 26, 54, 55, 60, 61, 66}) {
      scene_test::SetRecord r;
      r.index = n, r.x = 1000.0f * n, r.z = 30000.0f;
      if (n == 55 || n == 54) r.x = kHead.x, r.y = kHead.y, r.z = kHead.z;
      if (n == 60) r.ry = yaw60;
      if (n == 61) r.ry = yaw61;
      records.push_back(r);
    }
    SetObjects(records);
  }
  void Start(uint32_t flags, uint16_t from = 0x301) {
    StartFrom(kRoom, from, flags, room_test::R300File(), R300Init);
  }
  static float ObjYaw(int n) { return SetObjGet(n) ? SetObjGet(n)->rotation.y : -99.0f; }
  static float ObjY(int n) { return SetObjGet(n) ? SetObjGet(n)->position.y : -99.0f; }
  // The entries of the queue and of the ambush enabled (the pool's placeholders: outside the count).
  static void QueueEntries(const std::vector<int>& skip = {}) {
    for (int n : {75, 191}) SetEntry(n);
    for (int n : kQueue)
      if (std::find(skip.begin(), skip.end(), n) == skip.end()) SetEntry(n);
  }
  // The ambush on area 13 run to its end (it starts the queue).
  void Ambush() {
    PlayerTo(At(13));
    RoomFrames(R300Frame, 2);
    PlayerAway();
    ASSERT_TRUE(FramesUntil(R300Frame, "CamSetById 23", 120));
    RoomFrames(R300Frame, 5);
  }
  static std::vector<std::string> Segments() { return Lines("BeamSegment"); }
  // A mirror's control entered on its area and answered: whether its turning loop runs.
  bool Control(int area, int mirror) {
    PlayerTo(At(area));
    RoomFrames(R300Frame, 2);
    PlayerAway();
    return FramesUntil(R300Frame, "MirrorControl " + std::to_string(mirror), 10);
  }
  // Pad buttons held for n frames.
  static void Hold(uint32_t buttons, int n) {
    g_PadWork.ON = buttons;
    RoomFrames(R300Frame, n);
    g_PadWork.ON = 0;
  }
  // What a case of a table left ended: the tasks, the characters, the room objects, the trace.
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    std::vector<BaseObject*> objects;
    for (BaseObject* o = g_SetObjPool.LiveHead(); o; o = o->next) objects.push_back(o);
    for (BaseObject* o : objects) g_SetObjPool.Release(o);
    g_SetObjPool.Sweep();
    Trace().clear();
    Areas();
    PlayerAway();
  }
};

// The set-up as a table of room flags: the opening and the first visit, the beam's effect, the solved
// lift and mirrors with the music task, and which areas each leaves armed (a crossing plays or not).
TEST_F(R300, TheSetUpFollowsTheRoomFlags) {
  struct Row {
    uint32_t flags;
    int area;  // an area crossed after the set-up (-1 none)
    std::vector<std::string> present, absent;
  };
  const std::vector<Row> rows = {
      {kSeen | kBeamOn, 11, {"EffSpawn 1 9"}, {"RoomFlagSet 0", "AreaDropTableClear", "CamSetById 15"}},
      {kSeen, 11, {"CamSetById 15", "RoomFlagSet 7"}, {}},
      {kSeen, 1, {"BgmPlay", "CamSetById 21"}, {}},
      {kSeen | kKidnap, 1, {}, {"BgmPlay", "CamSetById 21"}},
      {kSeen, 13, {"CamSetById 22", "RoomFlagSet 8"}, {}},
      {kSeen | kAmbush, 13, {}, {"CamSetById 22"}},
      {kSeen, 16, {"ActorFindEnemy 3 made", "RoomFlagSet 9"}, {}},
      {kSeen | kPair, 16, {}, {"ActorFindEnemy 3 made"}},
      {kSeen | kSolved, -1, {"RoomFlagSet 13"}, {"CamSetById 14"}},
      // Last: the opening holds the event lock to its end.
      {0, -1, {"RoomFlagSet 0", "RoomFlagSet 1", "AreaDropTableClear", "EvtPlay event/evd/r300s00.evd"}, {"EffSpawn 1 9"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    Reset();
    Objects();
    for (int n : {3, 4, 39, 75}) SetEntry(n);
    PlayerAway();
    Start(r.flags);
    if (r.area >= 0) {
      PlayerTo(At(r.area));
      RoomFrames(R300Frame, 2);
      PlayerAway();
    }
    RoomFrames(R300Frame, 20);
    for (const std::string& line : r.present) EXPECT_TRUE(Traced(line)) << line;
    for (const std::string& line : r.absent) EXPECT_FALSE(Traced(line)) << line;
    if (r.flags & kSolved) {
      EXPECT_FLOAT_EQ(ObjY(66), 3000.0f);
      EXPECT_FLOAT_EQ(ObjYaw(60), 2.99148f);
      EXPECT_FLOAT_EQ(ObjYaw(61), 1.0125f);
      for (int area : {6, 7, 8}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
    }
  }
}

// The sweep: the aim point moves 0.035 of the way to the target of the two phases each frame (the
// mount turned to it); after the raid it rests unless it follows the player; with the lamp down the
// searchlight stands still.
TEST_F(R300, TheSearchlightSweepsStepsAndStops) {
  const auto sweep = [](float slow, float fast) {
    const float a[3] = {-12080, -17612, -11880}, b[3] = {-26030, -17612, -9145}, c[3] = {-30199, -18000, -14034},
                d[3] = {-17458, -18000, -8171};
    const float s1 = (std::sin(slow) + 1) / 2, s2 = (std::sin(fast) + 1) / 2;
    Vec4 t{};
    float* out[3] = {&t.x, &t.y, &t.z};
    for (int k = 0; k < 3; ++k) *out[k] = s1 * d[k] + (1 - s1) * c[k] + s2 * b[k] + (1 - s2) * a[k] - (a[k] + b[k]) / 2;
    return t;
  };
  const auto mountYaw = [](const Vec4& aim) { return std::atan2(kHead.x - aim.x, kHead.z - aim.z) - kPi / 2; };
  Objects();
  Start(kSeen);
  Vec4 aim{-30199.0f, -18000.0f, -14034.0f, 1.0f};
  EXPECT_NEAR(ObjYaw(54), mountYaw(aim), 1e-4f) << "aimed once at the set-up";
  for (int frame = 1; frame <= 40; ++frame) {
    const Vec4 t = sweep(0.007f * frame, 0.031f * frame);
    aim.x += (t.x - aim.x) * 0.035f, aim.z += (t.z - aim.z) * 0.035f;
    RoomFrames(R300Frame, 1);
    if (frame == 1 || frame == 40) {
      EXPECT_NEAR(ObjYaw(54), mountYaw(aim), 1e-3f) << frame;
    }
  }

  for (uint32_t flags : {kSeen | kRaid, kSeen | kLampDown}) {
    SCOPED_TRACE(flags);
    Reset();
    Objects();
    Start(flags);
    const float still = ObjYaw(54);
    RoomFrames(R300Frame, 30);
    EXPECT_FLOAT_EQ(ObjYaw(54), still);
    FlagArraySet(64);
    PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    RoomFrames(R300Frame, 30);
    if (flags & kLampDown)
      EXPECT_FLOAT_EQ(ObjYaw(54), still) << "the lamp is down: no tracking";
    else
      EXPECT_NE(ObjYaw(54), still) << "it follows the player";
    FlagArrayClear(64);
  }
  // The lamp down before area 15: the raid's entries come, its scene does not.
  Reset();
  for (int n : {0, 1, 2, 7, 11}) SetEntry(n);
  Objects();
  Start(kSeen | kLampDown);
  PlayerTo(At(15));
  RoomFrames(R300Frame, 30);
  EXPECT_TRUE(Traced("ActorFindEnemy 11 made"));
  EXPECT_FALSE(Traced("RoomFlagSet 2"));
  EXPECT_FALSE(Traced("CamSetById 9"));
}

// The queue after the ambush: 68, 60, 10, 62, 12, 76, 61, 79 in order, never a ninth; the eighth call
// marked by flag 14 (the three count flags clear).
TEST_F(R300, TheQueueCallsItsEightInOrderAndNeverANinth) {
  Objects();
  QueueEntries();
  Start(kSeen);
  Ambush();
  RoomFrames(R300Frame, 30);
  std::vector<std::string> expected;
  for (int k = 0; k < 8; ++k) expected.push_back("Reinforcement " + std::to_string(k) + " entry " + std::to_string(kQueue[k]) + " made");
  EXPECT_EQ(Lines("Reinforcement"), expected);
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EXPECT_NE(flags & Flag(14), 0u);
  EXPECT_EQ(flags & (Flag(10) | Flag(11) | Flag(12)), 0u);
}

// An entry whose enemy is not made is not counted (the queue stops there in this visit); the next visit
// goes on from the count the flags keep; eight live enemies hold the queue.
TEST_F(R300, TheQueueCountsOnlyMadeEnemiesCarriesTheCountAndWaitsWhileEightLive) {
  Objects();
  QueueEntries({10});
  Start(kSeen);
  Ambush();
  RoomFrames(R300Frame, 10);
  EXPECT_EQ(Lines("Reinforcement"),
            (std::vector<std::string>{"Reinforcement 0 entry 68 made", "Reinforcement 1 entry 60 made",
                                      "Reinforcement 2 entry 10 none"}));
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(10) | Flag(11) | Flag(12)), Flag(11)) << "a count of 2";

  Reset();
  SetEntry(10);
  Objects();
  Start(RoomGetState(kRoom)->flags);
  RoomFrames(R300Frame, 3);
  ASSERT_FALSE(Lines("Reinforcement").empty());
  EXPECT_EQ(Lines("Reinforcement").front(), "Reinforcement 2 entry 10 made");

  Reset();
  for (int k = 0; k < 8; ++k) Placed(200 + k, Vec4{-60000.0f, 0.0f, 1000.0f * k, 1.0f});
  Objects();
  Start(kSeen | kAmbush);
  RoomFrames(R300Frame, 10);
  EXPECT_TRUE(Lines("Reinforcement").empty()) << "eight live";
}

// Back from room 0x301 after area 16, entries 3 and 4 stand where entries 101 and 85 do; from any other
// room they keep their own places.
TEST_F(R300, EntriesThreeAndFourTakeThePlacesOf101And85OnlyFrom0x301) {
  for (uint16_t from : {0x301, 0x303}) {
    SCOPED_TRACE(from);
    Reset();
    Objects();
    SetEntry(3), SetEntry(4);
    PlacementAt(101, 1200, -1800, -3400, 8192);
    PlacementAt(85, -500, -1800, 700, -16384);
    Start(kSeen | kPair, from);
    const EnemyBase* three = EmFindBySetNo(3);
    const EnemyBase* four = EmFindBySetNo(4);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(four, nullptr);
    if (from == 0x301) {
      EXPECT_FLOAT_EQ(three->position.x, 12000.0f);
      EXPECT_FLOAT_EQ(three->position.z, -34000.0f);
      EXPECT_NEAR(three->rotation.y, Yaw(8192), 1e-5f);
      EXPECT_FLOAT_EQ(four->position.x, -5000.0f);
      EXPECT_NEAR(four->rotation.y, Yaw(-16384), 1e-5f);
    } else {
      EXPECT_NE(three->position.x, 12000.0f);
    }
  }
}

// The floating object bobs: y = sin(0.05 n) * 100 - 20000, x turn sin(0.035 n) * 0.05, z turn
// cos(0.065 n) * 0.01 after n frames.
TEST_F(R300, TheFloatingObjectBobsByItsPhases) {
  Objects();
  Start(kSeen);
  ModelObject* floating = nullptr;
  for (BaseObject* o = g_SetObjPool.LiveHead(); o; o = o->next)
    if (static_cast<ModelObject*>(o)->position.x == 40449.0f) floating = static_cast<ModelObject*>(o);
  ASSERT_NE(floating, nullptr);
  int done = 0;
  for (int n : {1, 30, 70}) {
    RoomFrames(R300Frame, n - done);
    done = n;
    const float f = static_cast<float>(n);
    EXPECT_NEAR(floating->position.y, std::sin(MathWrapAngle(0.05f * f)) * 100.0f - 20000.0f, 0.01f) << n;
    EXPECT_NEAR(floating->rotation.x, std::sin(MathWrapAngle(0.035f * f)) * 0.05f, 1e-4f) << n;
    EXPECT_NEAR(floating->rotation.z, std::cos(MathWrapAngle(0.065f * f)) * 0.01f, 1e-4f) << n;
  }
}

// Each scene played out and skipped leaves the same room flags, the same player position and the
// same tasks started; a lift scene played out keeps its music.
TEST_F(R300, EachSceneSkippedLeavesWhatItLeavesPlayedOut) {
  struct Scene {
    int area;
    const char* camera;  // the scene's first camera
    const char* end;     // a line of its end function
  };
  const Scene scenes[] = {{15, "CamSetById 9", "RoomTaskStart"}, {1, "CamSetById 21", "GameSnapshotSave"},
                          {13, "CamSetById 22", "RoomTaskStart"}};
  for (const Scene& s : scenes) {
    uint32_t flags[2] = {};
    Vec4 at[2];
    int tasks[2] = {};
    bool musicStopped[2] = {};
    for (int skip = 0; skip < 2; ++skip) {
      SCOPED_TRACE(std::to_string(s.area) + (skip ? " skipped" : " played"));
      Reset();
      Objects();
      for (int n : {0, 1, 2, 5, 7, 11, 39, 73, 74, 75, 191}) SetEntry(n);
      FlagArrayClear(6);
      PlayerAway();
      Start(kSeen);
      PlayerTo(At(s.area));
      RoomFrames(R300Frame, 2);
      ASSERT_TRUE(FramesUntil(R300Frame, s.camera, 40));
      if (skip) EvtSkip();
      ASSERT_TRUE(FramesUntil(R300Frame, "CamReturnToArea", 400) || Calls(s.end) > 0);
      RoomFrames(R300Frame, 30);
      flags[skip] = RoomGetState(kRoom)->flags;
      at[skip] = g_PlayerUnit->position;
      tasks[skip] = Calls("RoomTaskStart");
      musicStopped[skip] = Traced("BgmControl");
    }
    SCOPED_TRACE(s.area);
    EXPECT_EQ(flags[0], flags[1]);
    EXPECT_FLOAT_EQ(at[0].x, at[1].x);
    EXPECT_FLOAT_EQ(at[0].z, at[1].z);
    EXPECT_EQ(tasks[0], tasks[1]);
    // The fixture's cameras end their moves at once, so the lift scene plays out before a skip can
    // reach it: played out, its music goes on.
    if (s.area == 1) {
      EXPECT_FALSE(musicStopped[0]) << "played out: the music goes on";
    }
  }
}

// The figure's seven host files by the costume setting (1: group 05); absent files are one fault line
// each and the lift scene runs without the figure.
TEST_F(R300, TheFiguresFilesFollowTheCostumeAndAbsentOnesLeaveTheSceneWithoutIt) {
  for (uint8_t costume : {0, 1, 2}) {
    SCOPED_TRACE(costume);
    Reset();
    g_SystemWork->game.costumeChoice = costume;
    Objects();
    Start(kSeen);
    const std::string group = costume == 1 ? "05" : costume == 2 ? "17" : "01";
    EXPECT_TRUE(Traced("RoomFault host file etc/morwen/pl" + group + "00.bin"));
    EXPECT_TRUE(Traced("RoomFault host file etc/morwen/pl" + group + "rh00.tpl"));
    EXPECT_EQ(Calls("RoomFault host file"), 7);
  }
  g_SystemWork->game.costumeChoice = 0;
  SetEntry(39);
  PlayerTo(At(1));
  RoomFrames(R300Frame, 2);
  ASSERT_TRUE(FramesUntil(R300Frame, "CamSetById 21", 10));
  EXPECT_TRUE(Traced("RoomFault figure file 0 not loaded"));
  EXPECT_FALSE(Traced("SetObjCreate") && Calls("SetObjCreate") > 1) << "only the floating object";
}

// The beam: the second segment ends 0.989 (in tolerance) or 2.967 (out) of the reflected way from
// mirror 61, the third 0.66 or 1.98 from there and only with mirror 61 in tolerance; a wall cuts a
// segment at the wall.
TEST_F(R300, TheBeamsSegmentsFollowTheMirrorsAndStopAtAWall) {
  const Vec4 s{-8993.0f, -10906.0f, -38000.0f, 0.0f}, m1{-33246.0f, -10906.0f, -40283.0f, 0.0f};
  const auto reflect = [](const Vec4& d, float a) {
    const float dot = d.x * std::sin(a) + d.z * std::cos(a);
    return Vec4{d.x - 2 * dot * std::sin(a), d.y, d.z - 2 * dot * std::cos(a), 0.0f};
  };
  const auto line = [](const Vec4& a, const Vec4& b) {
    char text[128];
    std::snprintf(text, sizeof text, "BeamSegment %.0f %.0f %.0f to %.0f %.0f %.0f", a.x, a.y, a.z, b.x, b.y, b.z);
    return std::string(text);
  };
  struct Row {
    uint32_t flags;
    float yaw60, yaw61;
    float scale2, scale3;  // 0: no third segment
  };
  // The solved set-up stands both mirrors on the solution; mirror 60 is then turned off it by hand.
  for (const Row& r : {Row{kSeen | kBeamOn | kSolved, 2.99148f, 1.0125f, 0.989f, 0.66f},
                       Row{kSeen | kBeamOn | kSolved, 3.5f, 1.0125f, 0.989f, 1.98f},
                       // A full turn off is the same yaw: a mirror turned the short way round stays
                       // in tolerance.
                       Row{kSeen | kBeamOn | kSolved, 2.99148f - 6.2831853f, 1.0125f, 0.989f, 0.66f},
                       Row{kSeen | kBeamOn, 3.776878f, 0.85f, 2.967f, 0.0f}}) {
    SCOPED_TRACE(r.yaw60 + r.yaw61);
    Reset();
    Objects(r.yaw60, r.yaw61);
    Start(r.flags);
    if (ModelObject* o = SetObjGet(60)) {
      const Vec4 turn{0.0f, r.yaw60, 0.0f, 0.0f};
      ModelSetRot(o, &turn);
    }
    Trace().clear();
    RoomFrames(R300Frame, 1);
    const Vec4 d1{m1.x - s.x, m1.y - s.y, m1.z - s.z, 0.0f};
    const Vec4 r1 = reflect(d1, ObjYaw(61));
    const Vec4 end1{m1.x + r1.x * r.scale2, m1.y, m1.z + r1.z * r.scale2, 1.0f};
    std::vector<std::string> expected = {line(s, m1), line(m1, end1)};
    if (r.scale3 > 0.0f) {
      const Vec4 r2 = reflect(Vec4{end1.x - m1.x, 0.0f, end1.z - m1.z, 0.0f}, ObjYaw(60));
      expected.push_back(line(end1, Vec4{end1.x + r2.x * r.scale3, end1.y, end1.z + r2.z * r.scale3, 1.0f}));
    }
    EXPECT_EQ(Segments(), expected);
    EXPECT_EQ(FlagArrayTest(1) != 0, r.scale3 > 0.0f);
  }
  // A wall across x = -20000 between the source and mirror 61.
  Reset();
  Objects();
  Start(kSeen | kBeamOn);
  const room_test::Bytes wall = room_test::WallMesh(-20000.0f, -45000.0f, -35000.0f, -12000.0f, 3000.0f);
  ASSERT_NE(HitObjCreate(&HitSysEat, wall.data(), static_cast<uint32_t>(wall.size()), nullptr, nullptr, 1), nullptr);
  Trace().clear();
  RoomFrames(R300Frame, 1);
  ASSERT_FALSE(Segments().empty());
  EXPECT_EQ(Segments().front().rfind("BeamSegment -8993 -10906 -38000 to -20000 ", 0), 0u) << Segments().front();
}

// Both mirrors on their solution and at rest: flag 0 only once the count of good frames reaches 25 (the
// solved set-up's own count is 1).
TEST_F(R300, TheSolutionIsReportedAfterTwentyFiveGoodFrames) {
  Objects(2.99148f, 1.0125f);
  FlagArrayClear(0);
  Start(kSeen | kBeamOn | kSolved);
  RoomFrames(R300Frame, 23);
  EXPECT_EQ(FlagArrayTest(0), 0u);
  RoomFrames(R300Frame, 1);
  EXPECT_NE(FlagArrayTest(0), 0u);
}

// The mirror-61 control: held left raises the target 0.3 degrees a frame; once the mirrors rest on
// their solution turning is locked; the 25th good frame starts the lift, 45 frames of 66.67 up to
// -8825, door lock 90 and progress flag 73.
TEST_F(R300, TheControlsTurnTheMirrorsAndTheSolutionRaisesTheLift) {
  Objects(2.99148f, 0.85f);
  for (int n : {69, 57, 65, 66}) SetEntry(n);
  Start(kSeen | kBeamOn);
  // Mirror 60 brought to its solution through its own control: 150 frames held right.
  ASSERT_TRUE(Control(6, 60));
  Hold(PADW_MENU_RIGHT, 150);
  RoomFrames(R300Frame, 40);
  EXPECT_NEAR(ObjYaw(60), 2.99148f, 0.0055f);
  g_PadWork.TRG = PADW_CANCEL;
  RoomFrames(R300Frame, 1);
  g_PadWork.TRG = 0;
  RoomFrames(R300Frame, 5);

  // Mirror 61 from 0.85 up: 31 frames held left bring its target to 1.0123; at rest on the solution
  // the target snaps to 1.0125 and holding left again turns nothing.
  ASSERT_TRUE(Control(7, 61));
  Hold(PADW_MENU_LEFT, 31);
  RoomFrames(R300Frame, 12);
  Hold(PADW_MENU_LEFT, 5);
  EXPECT_NEAR(ObjYaw(61), 1.0125f, 1e-3f) << "locked while aligned";
  ASSERT_TRUE(FramesUntil(R300Frame, "CamSetById 14", 200)) << "the lift scene";
  const float locked = ObjYaw(61);
  EXPECT_NEAR(locked, 1.0125f, 1e-3f);
  ASSERT_TRUE(FramesUntil(R300Frame, "DoorUnlockSet 90", 200));
  EXPECT_FLOAT_EQ(ObjY(66), -8825.0f);
  EXPECT_TRUE(Traced("ProgressFlagSet 73"));
  EXPECT_NE(RoomGetState(kRoom)->flags & kSolved, 0u);
  EXPECT_TRUE(Traced("ActorFindEnemy 69 made")) << "no enemy lived";
  for (int area : {6, 7, 8, 9, 10, 12}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
}

// Bad data: absent blocks and no set objects are one fault line each; nothing crashes and the room's
// flags stay as they were.
TEST_F(R300, AbsentBlocksAndObjectsAreFaultLinesAndTheFlagsStay) {
  const uint32_t flags = kSeen | kBeamOn;
  StartFrom(kRoom, 0x301, flags, room_test::R300File({29, 38, 44, 45}), R300Init);
  RoomFrames(R300Frame, 30);
  EXPECT_TRUE(Traced("RoomFault blocks 38 and 39"));
  EXPECT_TRUE(Traced("RoomFault carried prop blocks 29 and 30"));
  EXPECT_TRUE(Traced("RoomFault no set object 55"));
  EXPECT_EQ(RoomGetState(kRoom)->flags, flags);
}

}  // namespace

}  // namespace room_st3_r300_test
