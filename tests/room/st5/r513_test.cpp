// Room 0x513: the landings before and after the power-on; battle A's refill kept in room flags 15 to 20
// and capped at 50 across visits (a stored 50 or more, up to 63, brings none); the last turret of group
// A chosen for the last stand, two falling together none (the power-on still follows); the first fall
// of group B starting the 3:00 countdown with its last 45 seconds in the warning colour, the escape
// area stopping it and a time-out ending in the game over; the restart snapshot once; a return after
// the escape with no waves, no turrets and the escape area unarmed; an absent block named.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion_data.h"
#include "room/st5/fortress_files.h"
#include "room/st5/fortress_fixture.h"

namespace room_st5_r513_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x513;
// Room flags 15 to 20 holding a refill count (bit i in flag 15 + i).
uint32_t RefillFlags(int v) {
  uint32_t flags = 0;
  for (int i = 0; i < 6; ++i)
    if (v & (1 << i)) flags |= Flag(15 + i);
  return flags;
}
int RefillOf(uint32_t flags) {
  int v = 0;
  for (int i = 0; i < 6; ++i)
    if (flags & Flag(15 + i)) v |= 1 << i;
  return v;
}

// The emplacements' aim orders recorded: set number, at the player or a point's x, turn frames, the frame.
struct AimOrder {
  int set;
  bool player;
  float x;
  int frames, frame;
  bool operator==(const AimOrder&) const = default;
  friend void PrintTo(const AimOrder& o, std::ostream* os) {
    *os << "{set " << o.set << (o.player ? " player" : " x ") << (o.player ? "" : std::to_string(o.x)) << " over "
        << o.frames << " at " << o.frame << "}";
  }
};
class AimRecorder final : public EmTypeLeast {
 public:
  void Em4eAimOrder(EnemyBase* u, const Vec4* point, int frames) override {
    if (!u) return;
    orders.push_back({u->setNumber, point == nullptr, point ? point->x : 0.0f, frames,
                      static_cast<int>(g_SystemWork->game.frameCounter)});
  }
  std::vector<AimOrder> orders;
};

// The emplacements' scripted motions recorded: set number and the room block whose data they play (-1
// for a motion of another source).
class MotionRecorder final : public EmTypeLeast {
 public:
  void Em4ePlayRoomMotion(EnemyBase* u, const MotionData* motion) override {
    int block = -1;
    for (int n = 0; n < 82 && motion; ++n) {
      uint32_t length = 0;
      if (RoomDataBlock(n, &length) == motion->base) block = n;
    }
    if (u) played.push_back({u->setNumber, block});
  }
  std::vector<std::pair<int, int>> played;
};

class R513 : public room_test::FortressTest {
 protected:
  void SetUp() override {
    FortressTest::SetUp();
    ObjPoolInit(24);
    InRoom(kRoom);
    musicOff_ = g_SystemWork->scriptFlags & SCRIPT_FLAG_MUSIC_OFF;
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    ObjPoolInit(24);
    for (uint32_t n = 0; n < 16; ++n) FlagArrayClear(n);
    game_.calls.clear();
    Build(ScriptAreas({0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 33, 34}));
    if (props_) {  // three of the bridge's set objects and the item boxes of instances 4 to 6
      SetObjectsAt({3, 10, 174});
      for (int n : {4, 5, 6}) ItemBoxAt(n)->flags |= UNIT_ACTIVE | UNIT_DATA_BOUND;
    }
    PlayerAway();
    StartFrom(kRoom, 0x512, flags, room_test::R513File(absent), R513Init);
  }
  // The turrets' entries with hit points (group A 26, 27, 29; group B 23, 25, 28, 30, 31).
  static void Turrets() {
    for (int n : {23, 25, 26, 27, 28, 29, 30, 31}) EntryHp(n, 100);
  }
  static EnemyBase* TurretOf(int entry) { return EmFindBySetNo(entry); }
  // Every music channel free and the music on; put back as the fixture had it at the end.
  void MusicOn() {
    for (SndMusicEntry& m : g_SndWork.music) m = SndMusicEntry{};
    g_SystemWork->scriptFlags &= ~SCRIPT_FLAG_MUSIC_OFF;
  }
  void TearDown() override {
    for (SndMusicEntry& m : g_SndWork.music) m = SndMusicEntry{};
    g_SystemWork->scriptFlags |= musicOff_;
    FortressTest::TearDown();
  }
  uint32_t musicOff_ = 0;
  bool props_ = false;
  static int Made(int entry) { return Calls("EmSpawnFromEntry " + std::to_string(entry) + " made"); }
};

TEST_F(R513, TheLandingsStayOffBeforePowerAndShowTheLiftLabelOnALift) {
  Start(0);
  RoomFrames(R513Frame, 1);
  for (int a : {0, 1, 17}) EXPECT_EQ(AreaIsEnabled(a), 0) << a;
  Start(Flag(11));
  RoomFrames(R513Frame, 1);
  EXPECT_TRUE(Traced("LiftsOn"));
  EXPECT_EQ(AreaFind(1)->bytes[AREA_LABEL], 35) << "on the ground";
  StatFlagSet(26);
  R513Frame();
  for (int a : {0, 1, 17}) {
    EXPECT_EQ(AreaIsEnabled(a), 1) << a;
    EXPECT_EQ(AreaFind(a)->bytes[AREA_LABEL], 36) << "on a lift";
  }
  StatFlagClear(26);
  // The room's frame runs before the cars move: a car that carried the player in the last pass counts.
  ObjCarrierPlatform* car = nullptr;
  for (BaseObject* o = g_ObjPool.LiveHead(); o && !car; o = o->next) car = dynamic_cast<ObjCarrierPlatform*>(o);
  ASSERT_NE(car, nullptr);
  car->carriedPlayer = 1;
  R513Frame();
  EXPECT_EQ(AreaFind(0)->bytes[AREA_LABEL], 36) << "carried by a car";
  car->carriedPlayer = 0;
  R513Frame();
  EXPECT_EQ(AreaFind(0)->bytes[AREA_LABEL], 35);
}

// Landing 1 (area 1): from the ground (v = 1) the player ends at the nearest car's carry point, yaw 0;
// from a lift (status flag 26 in that frame, v = 4) at the table's point (12200, -13000, -21600), yaw
// -2.29, or -2.8 with room flag 6. Each gives the player back: out of its event state, not running in
// the pause, its body on.
TEST_F(R513, ALandingFollowsTheBoardingTableAndGivesThePlayerBack) {
  struct Case {
    bool onLift;
    uint32_t flags;
    float yaw;
  };
  for (const Case& c : {Case{false, 0, 0.0f}, Case{true, 0, -2.29f}, Case{true, Flag(6), -2.8f}}) {
    SCOPED_TRACE(testing::Message() << c.onLift << " " << c.flags);
    Start(Flag(11) | c.flags);
    RoomFrames(R513Frame, 1);
    PlayerTo(At(1));
    for (int i = 0; i < 60; ++i) {
      if (c.onLift) StatFlagSet(26);  // as a carrying car sets it each frame (level 19 clears it after)
      RoomFrames(R513Frame, 1);
      g_PlayerUnit->motion.status |= MOT_STATUS_AT_END;  // the fixture's player steps no motion
    }
    EXPECT_EQ(g_PlayerUnit->flags & UNIT_PAUSE_RUNNER, 0u);
    EXPECT_NE(static_cast<EnemyBase*>(g_PlayerUnit)->body.flags & HIT_BODY_ON, 0u);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_NEAR(g_PlayerUnit->rotation.y, c.yaw, 1e-5f);
    if (c.onLift) {
      EXPECT_NEAR(g_PlayerUnit->position.x, 12200.0f, 0.01f);
      EXPECT_NEAR(g_PlayerUnit->position.z, -21600.0f, 0.01f);
    }
    EXPECT_TRUE(Traced("SceUnitEventEnd")) << "out of its event state";
    StatFlagClear(26);
    PlayerAway();
  }
}

// The refill of battle A, stored before the visit: it makes up to four, never past 50, and writes the
// count back; a stored 50 or more (the six flags read up to 63) makes none and stays as it was.
TEST_F(R513, BattleAsRefillIsCappedAtFiftyAcrossVisits) {
  struct Case {
    int stored, active, made, after;  // active: members of the family (0x10 to 0x20) already active
  };
  for (const Case& c : {Case{0, 4, 0, 0}, Case{0, 0, 4, 4}, Case{48, 0, 2, 50}, Case{49, 0, 1, 50}, Case{50, 0, 0, 50},
                        Case{63, 0, 0, 63}}) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.active);
    for (int n : {144, 145, 146, 151}) SetEntry(n);
    Start(Flag(8) | Flag(9) | RefillFlags(c.stored));  // battle A's opening wave placed before
    RoomFrames(R513Frame, 2);                           // the opening wave's removal behind
    LiveOfType(0x11, c.active);
    PlayerTo(At(21));
    RoomFrames(R513Frame, 5);
    int made = 0;
    for (int n : {144, 145, 146, 151}) made += Made(n);
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(RefillOf(RoomGetState(kRoom)->flags), c.after);
    PlayerAway();
  }
}

// Refill B counts its own visit: fifty made (each taken away as soon as it is made), then none; the next
// visit makes them again.
TEST_F(R513, BattleBsRefillMakesFiftyAVisitAndStartsAgainAtTheNext) {
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    Turrets();
    for (int n : {147, 148, 149, 150}) SetEntry(n);
    Start(Flag(4) | Flag(10));
    PlayerTo(At(22));
    for (int f = 0; f < 40; ++f) {
      RoomFrames(R513Frame, 1);
      for (int n : {147, 148, 149, 150})
        if (EnemyBase* e = EmFindBySetNo(n)) g_EnemyPool.ReleaseNow(e);
    }
    ASSERT_NE(FlagArrayTest(9), 0u) << "still on platform 1";
    int made = 0;
    for (int n : {147, 148, 149, 150}) made += Made(n);
    EXPECT_EQ(made, 50);
    PlayerAway();
  }
}

// Group A: the last of three chosen for the last stand, then the finale (room flag 7) and the power-on
// (room flag 11); two falling with the third in one frame: none chosen, no finale, the power-on still.
TEST_F(R513, TheLastTurretOfGroupAMakesTheLastStandTwoFallingTogetherNone) {
  for (bool together : {false, true}) {
    SCOPED_TRACE(together);
    Turrets();
    Start(Flag(3));
    RoomFrames(R513Frame, 2);
    TurretOf(26)->hp = 0;
    TurretOf(27)->hp = 0;
    if (together) TurretOf(29)->hp = 0;
    RoomFrames(R513Frame, 2);
    EXPECT_EQ(Traced("LastStand 64"), !together);
    TurretOf(29)->hp = 0;
    RoomFrames(R513Frame, 120);
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(7)) != 0, !together) << "the finale";
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(11), 0u) << "powered";
    EXPECT_TRUE(Traced("LiftsOn"));
    EXPECT_EQ(FlagArrayTest(6) != 0, !together);
  }
}

// Group B's first fall: the countdown of 3:00 (5400 frames), warning from 0:45; the escape area
// stops it, a time-out plays the escape and ends in the game over.
TEST_F(R513, TheFirstFallOfGroupBStartsTheCountdownWhichTheEscapeStopsOrTimesOut) {
  for (bool timeOut : {false, true}) {
    SCOPED_TRACE(timeOut);
    Turrets();
    MusicOn();  // no room music before battle A: the fall's music takes channel 0
    Start(Flag(4) | Flag(10));
    PlayerTo(At(22));
    RoomFrames(R513Frame, 3);
    ASSERT_NE(FlagArrayTest(4), 0u) << "the watch of group B";
    EXPECT_FALSE(Traced("Countdown 3:00 warning 0:45")) << "not at the battle's start";
    TurretOf(23)->hp = 0;
    ASSERT_TRUE(FramesUntil(R513Frame, "Countdown 3:00 warning 0:45", 60));
    EXPECT_TRUE(Traced("BgmControl")) << "the fall's music stopped, on channel 0";
    EXPECT_EQ(CountdownGetFrames(), 5400);
    EXPECT_TRUE(CountdownRunning());
    if (timeOut) {
      CountdownSetFrames(0);
      RoomFrames(R513Frame, 30);
      EXPECT_NE(FlagArrayTest(3), 0u);
    } else {
      PlayerTo(At(20));
      RoomFrames(R513Frame, 30);
      EXPECT_EQ(FlagArrayTest(3), 0u);
    }
    EXPECT_FALSE(CountdownRunning());
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(5), 0u) << "the escape played";
    RoomFrames(R513Frame, 30);
    EXPECT_EQ(game_.calls == std::vector<std::string>{"GameOverStart 0 0"}, timeOut);
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(14)) != 0, !timeOut);
    PlayerAway();
  }
}

// During battle A every frame releases the active units of the 68 slots next to the player (squared
// distance below 3000), sparing type 0x4B, the emplacements (0x4E) and variants 2, 5, 6, 10, 13, 22.
TEST_F(R513, TheNearReleaseSparesTheBruteTheEmplacementsAndTheVariants) {
  Turrets();
  for (int n : {93, 94, 96}) SetEntry(n);
  Start(Flag(9));
  RoomFrames(R513Frame, 2);  // the opening wave: 93, 94 and 96 in slots 0, 1 and 3
  PlayerTo(At(21));
  RoomFrames(R513Frame, 2);
  ASSERT_NE(g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_PLAYER, 0u) << "on platform 0";
  struct Unit {
    int entry;
    uint8_t id, variant;
    bool spared;
  };
  const Unit units[] = {{93, 0x4B, 0, true}, {94, 0x21, 2, true}, {96, 0x21, 0, false}, {26, 0x4E, 0, true}};
  for (const Unit& u : units) {
    EnemyBase* e = EmFindBySetNo(u.entry);
    ASSERT_NE(e, nullptr) << u.entry;
    e->id = u.id, e->variant = u.variant, e->stateBits |= 1u << 5;
    e->position = g_PlayerUnit->position;
  }
  RoomFrames(R513Frame, 2);
  for (const Unit& u : units) EXPECT_EQ(EmFindBySetNo(u.entry) != nullptr, u.spared) << u.entry;
}

// The zone tasks' tables: group A in zone 0 (the player far off: x -50000) aims 64 at the player at once,
// 61 15 frames later and 62 30 frames later at their points; group B's task after its sequence finds the
// player placed in zone 4 and, after the platform aim, turns 60, 63 and 66 to the player over 90 frames
// and aims 59 and 65 at their points, at frames 15, 15, 30, 0 and 0.
TEST_F(R513, TheZoneTasksAimByTheirTablesAndStartFrames) {
  AimRecorder recorder;
  EmTypePortBind(&recorder);
  Turrets();
  Start(Flag(3));
  RoomFrames(R513Frame, 40);
  ASSERT_EQ(recorder.orders.size(), 3u);
  const int t0 = recorder.orders[0].frame;
  const std::vector<AimOrder> zoneA = {{29, true, 0.0f, 0, t0}, {26, false, 10750.0f, 0, t0 + 15}, {27, false, -9852.0f, 0, t0 + 30}};
  EXPECT_EQ(recorder.orders, zoneA);
  recorder.orders.clear();
  Turrets();
  Start(Flag(3) | Flag(11));
  PlayerTo(At(19));
  RoomFrames(R513Frame, 120);
  std::vector<AimOrder> zoneB;
  for (const AimOrder& o : recorder.orders)
    if (!(o.frames == 0 && !o.player && o.x > 12000.0f && o.x < 14000.0f)) zoneB.push_back(o);  // not the platform's
  ASSERT_EQ(zoneB.size(), 5u);
  const int b0 = zoneB[0].frame;
  const std::vector<AimOrder> zone4 = {{30, false, 34380.0f, 0, b0},      {31, true, 0.0f, 90, b0},
                                       {23, false, 25365.0f, 0, b0 + 15}, {25, true, 0.0f, 90, b0 + 15},
                                       {28, true, 0.0f, 90, b0 + 30}};
  EXPECT_EQ(zoneB, zone4);
  EmTypePortBind(nullptr);
}

// The turret battles' intros play each emplacement's motion from the room's blocks, in the order of the
// cameras; a missing block is named and that turret's motion is skipped.
TEST_F(R513, TheTurretIntrosPlayTheRoomsMotionBlocks) {
  MotionRecorder recorder;
  EmTypePortBind(&recorder);
  Turrets();
  Start(0, {59});
  PlayerTo(At(18));
  RoomFrames(R513Frame, 200);
  PlayerAway();
  const std::vector<std::pair<int, int>> battleA = {{26, 60}, {27, 55}};
  EXPECT_EQ(recorder.played, battleA);
  EXPECT_TRUE(Traced("RoomFault motion block 59"));
  recorder.played.clear();
  Turrets();
  Start(Flag(3) | Flag(11));
  PlayerTo(At(19));
  RoomFrames(R513Frame, 200);
  const std::vector<std::pair<int, int>> battleB = {{31, 62}, {23, 61}, {25, 58}, {28, 56}, {30, 57}};
  EXPECT_EQ(recorder.played, battleB);
  EmTypePortBind(nullptr);
}

TEST_F(R513, TheRestartSnapshotIsTakenOnceWhenFlagArrayBitZeroRises) {
  Start(0);
  RoomFrames(R513Frame, 3);
  EXPECT_FALSE(Traced("GameSnapshotSave"));
  FlagArraySet(0);
  RoomFrames(R513Frame, 3);
  EXPECT_EQ(Count("GameSnapshotSave"), 1);
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EXPECT_NE(flags & Flag(12), 0u);
  Start(flags);
  RoomFrames(R513Frame, 3);
  EXPECT_FALSE(Traced("GameSnapshotSave")) << "once";
}

// After the escape (room flag 5): no opening wave nor wave areas, no turret bound, the escape area not
// armed, the bridge hidden and the item boxes hidden and out of the room; entry 32 bound to slot 67.
TEST_F(R513, AReturnAfterTheEscapeFindsNoWavesTurretsNorEscape) {
  Turrets();
  for (int n : {32, 93, 94, 96}) SetEntry(n);
  props_ = true;
  Start(Flag(5) | Flag(3) | Flag(4));
  props_ = false;
  for (int n : {3, 10, 174}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << "bridge " << n;
  for (int n : {4, 5, 6}) {
    EnemyBase* box = nullptr;
    ASSERT_TRUE(EtcGetItemBox(n, &box) && box) << n;
    EXPECT_EQ(box->flags & (UNIT_ACTIVE | UNIT_DATA_BOUND), 0u) << "box " << n;
    EXPECT_LT(box->position.y, -900000.0f) << "box " << n;
  }
  RoomFrames(R513Frame, 3);
  EXPECT_EQ(Made(93), 0);
  for (int n : {23, 26, 31}) EXPECT_EQ(TurretOf(n), nullptr) << n;
  EXPECT_NE(EmFindBySetNo(32), nullptr);
  PlayerTo(At(20));
  RoomFrames(R513Frame, 5);
  EXPECT_EQ(Calls("RoomFlagSet 5"), 0);
  PlayerTo(At(10));
  RoomFrames(R513Frame, 5);
  EXPECT_EQ(Calls("EmSpawnFromEntry"), 0) << "no wave";
  Start(0);
  RoomFrames(R513Frame, 3);
  EXPECT_EQ(Made(93), 1) << "the opening wave before the escape";
}

// The lift mark is the set-up's first task, on level 19, clearing status flag 26 every frame; it takes
// its own level even from a full table, where each room task refused is named by its line.
TEST_F(R513, TheLiftMarkStartsFirstOnLevel19AndAFullTableNamesIt) {
  Start(0);
  ASSERT_GE(Position("EvtTaskStart"), 0);
  EXPECT_LT(Position("EvtTaskStart"), Position("RoomTaskStart")) << "before every other task";
  EXPECT_NE(TaskGetState(EVT_LEVEL_LAST), TASK_STATE_FREE);
  StatFlagSet(26);
  RoomFrames(R513Frame, 1);
  EXPECT_EQ(StatFlagTest(26), 0u);
  EvtTaskKillAll();
  const TaskEntry idle = [](uint32_t) {
    for (;;) EvtWait(1);
  };
  for (int level = EVT_LEVEL_FIRST + 1; level <= EVT_LEVEL_LAST; ++level) EvtTaskStart(level, idle, 0, 0, 2, 0);
  room_test::Trace().clear();
  R513Init();
  const std::vector<std::string> faults = Lines("RoomFault");
  EXPECT_EQ(std::find(faults.begin(), faults.end(), "RoomFault no free task level for LiftMark"), faults.end());
  EXPECT_NE(std::find(faults.begin(), faults.end(), "RoomFault no free task level for Opening"), faults.end());
  StatFlagSet(26);
  RoomFrames(R513Frame, 1);
  EXPECT_EQ(StatFlagTest(26), 0u) << "the mark runs";
}

TEST_F(R513, AnAbsentBlockIsNamedAndItsStepSkipped) {
  Start(Flag(11), {27, 47});
  RoomFrames(R513Frame, 2);
  EXPECT_TRUE(Traced("RoomFault lift blocks 27 and 28"));
  EXPECT_TRUE(Traced("RoomFault platform blocks 47 and 48"));
  for (int a : {0, 1, 17}) EXPECT_EQ(AreaIsEnabled(a), 0) << "no lift: no landing";
}

}  // namespace

}  // namespace room_st5_r513_test
