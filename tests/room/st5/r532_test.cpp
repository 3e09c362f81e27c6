// Room 0x532: the flag-reset task on level 19 before any other, and named when it cannot start; the
// jump block kept; four running cars; a stop's call area on only with a car within 3000 (included), its
// label 36 or 35 by status flag 26; the ride by a + 3 f ending on the nearest car or at the stop's fixed
// point, also without its ride car; the waves' cull sparing near enemies and the listed variants; a
// spawn the pool refuses binding nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/family/path/emi_block.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "room/st3/st3_fixture.h"
#include "room/st5/viewer_files.h"

namespace room_st5_r532_test {

namespace {

using room_test::Bytes;
using room_test::Trace;

constexpr uint16_t kRoom = 0x532;
constexpr uint32_t kStatusRiding = 26;
const Vec4 kStops[3] = {{12200.0f, -11000.0f, -6600.0f, 1.0f},
                        {12200.0f, -13000.0f, -21000.0f, 1.0f},
                        {12200.0f, -5600.0f, -6500.0f, 1.0f}};
constexpr int kStopAreas[3] = {0, 1, 17};

class R532 : public room_test::St3Test {
 protected:
  void TearDown() override {
    StatFlagClear(kStatusRiding);
    St3Test::TearDown();
  }
  // The room entered with its file; entries 93 to 134 its placeholders.
  void Start(const Bytes& file = room_test::R532File()) {
    InRoom(kRoom);
    ClearScene();
    for (int n = 93; n <= 134; ++n) SetEntry(n);
    Build({StopArea(0), StopArea(1), StopArea(17), ScriptArea(9), ScriptArea(10), ScriptArea(11),
           ScriptArea(12), ScriptArea(13), ScriptArea(14), ScriptArea(15)});
    PlayerAway();
    St3Test::Start(kRoom, 0, file, R532Init);
  }
  // A call area that fires at every touch while it is on; its script runs in the flag reset's task
  // bucket (2), where the newer task steps first, so that it reads the ride flag before the reset.
  static scene_test::AreaDef StopArea(uint8_t id) {
    scene_test::AreaDef a = ScriptArea(id, false);
    a.priority = 2;
    return a;
  }
  static std::vector<ObjCarrierPlatform*> Cars() {
    std::vector<ObjCarrierPlatform*> out;
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next)
      if (auto* car = ObjAs<ObjCarrierPlatform>(static_cast<ModelObject*>(o))) out.push_back(car);
    return out;
  }
  // Every car far off, then car n moved so that its carry part stands at `at`.
  static void CarsAway() {
    for (ObjCarrierPlatform* car : Cars()) CarPartTo(car, Vec4{-60000.0f, 0.0f, 60000.0f, 1.0f});
  }
  static void CarPartTo(ModelObject* car, const Vec4& at) {
    const Vec4 part = RoomPartPoint(car, 1);
    const Vec4 to{car->position.x + at.x - part.x, car->position.y + at.y - part.y, car->position.z + at.z - part.z, 1.0f};
    ModelSetPos(car, &to);
    car->MatrixUpdate();
  }
  static bool Enabled(int area) { return AreaIsEnabled(area) != 0; }
  static uint8_t Label(int area) { return AreaFind(area)->bytes[AREA_LABEL]; }
  // A ride from a stop: its call area on (a car at the stop), the player in it until the ride starts
  // (the ride flag raised before each of those frames when asked), the ride's motions run to their end
  // (the fixture moves no character).
  void Ride(int stop, bool riding) {
    CarPartTo(Cars()[0], kStops[stop]);
    PlayerTo(At(kStopAreas[stop]));
    const int rides = Count("SetObjCreate") + Count("RoomFault set object from blocks 27 and 28");
    for (int i = 0; i < 3 && Count("SetObjCreate") + Count("RoomFault set object from blocks 27 and 28") == rides; ++i) {
      if (riding) StatFlagSet(kStatusRiding);
      RoomFrames(R532Frame, 1);
    }
    player_->motion.status |= MOT_STATUS_AT_END;
    RoomFrames(R532Frame, 2);
  }
};

TEST_F(R532, TheFlagResetRunsOnLevel19FirstAndClearsTheRideFlagEachFrame) {
  Start();
  EXPECT_EQ(Position("RoomTaskStart"), 0) << "the first call of the set-up";
  EXPECT_NE(TaskGetState(EVT_LEVEL_LAST), TASK_STATE_FREE);
  StatFlagSet(kStatusRiding);
  RoomFrames(R532Frame, 1);
  EXPECT_EQ(StatFlagTest(kStatusRiding), 0);
  EXPECT_TRUE(EmJumpBlockStored());
  EXPECT_EQ(Calls("RoomFault"), 0);
  // Started first, it takes level 19 before the start task takes the next free one; with no level free
  // the start task does not run, and the line names it.
  EXPECT_NE(TaskGetEntry(EVT_LEVEL_LAST - 1), nullptr);
  EvtTaskKillAll();
  for (int level = EVT_LEVEL_FIRST + 1; level < EVT_LEVEL_LAST; ++level)
    EvtTaskStart(level, [](uint32_t) {
      for (;;) EvtWait(1);
    }, 0, 0, 2, 0);
  Trace().clear();
  R532Init();
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault no free task level for r532_task_start"});
}

// Four cars run; a stop's area is on only while a car's carry part is within 3000 of its point (3000
// itself included); its label follows status flag 26.
TEST_F(R532, AStopsAreaIsOnOnlyWithACarWithin3000) {
  Start();
  ASSERT_EQ(Cars().size(), 4u);
  for (ObjCarrierPlatform* car : Cars()) {
    EXPECT_EQ(car->runSwitch, 1);
    EXPECT_NE(car->flags & UNIT_FIXED_BOUND, 0u);
  }
  struct Case {
    float offset;
    bool riding, on;
    uint8_t label;
  };
  for (const Case& c : {Case{0.0f, false, true, 35}, Case{3000.0f, false, true, 35}, Case{3001.0f, false, false, 0},
                        Case{2000.0f, true, true, 36}}) {
    SCOPED_TRACE(c.offset);
    for (int area : kStopAreas) AreaSetPromptLabel(area, 0);
    CarsAway();
    CarPartTo(Cars()[2], Vec4{kStops[1].x + c.offset, kStops[1].y, kStops[1].z, 1.0f});
    if (c.riding) StatFlagSet(kStatusRiding);
    R532Frame();
    EXPECT_EQ(Enabled(1), c.on);
    EXPECT_EQ(Label(1), c.label);
    EXPECT_FALSE(Enabled(0));
    EXPECT_FALSE(Enabled(17));
    StatFlagClear(kStatusRiding);
  }
}

// The ride ends on the nearest car's carry part (turned for stop 0 to -3.14) or, with status flag 26
// at its start, at the stop's fixed point (turned 0); the event lock is given back.
TEST_F(R532, TheRideEndsOnTheNearestCarOrAtTheFixedPoint) {
  Start();
  CarsAway();
  const Vec4 near{At(0).x + 4000.0f, 0.0f, 3000.0f, 1.0f};
  CarPartTo(Cars()[3], near);
  Ride(0, false);
  EXPECT_NEAR(player_->position.x, near.x, 1.0f);
  EXPECT_NEAR(player_->position.z, near.z, 1.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, -3.14f);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_NE(player_->body.flags & HIT_BODY_BACKGROUND, 0);
  EXPECT_TRUE(Traced("RideCar 29")) << "the ride's own car";
  EXPECT_TRUE(Traced("RidePlayer 36"));

  Ride(0, true);
  EXPECT_FLOAT_EQ(player_->position.x, 12200.0f);
  EXPECT_FLOAT_EQ(player_->position.y, -11000.0f);
  EXPECT_FLOAT_EQ(player_->position.z, -5400.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 0.0f);
}

// A ride car the set-object pool refuses: the ride still plays the player's motion and places the
// player.
TEST_F(R532, WithoutItsRideCarTheRideStillMovesThePlayer) {
  Start();
  uint32_t length = 0, textures = 0;
  uint8_t* model = RoomDataBlock(27, &length);
  uint8_t* texture = RoomDataBlock(28, &textures);
  const Vec4 far{-60000.0f, 0.0f, -60000.0f, 1.0f}, still{};
  while (SetObjCreate(model, length, texture, textures, &far, &still, nullptr, 1)) {
  }
  Trace().clear();
  Ride(2, true);
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault set object from blocks 27 and 28"});
  EXPECT_FALSE(Traced("RideCar 35"));
  EXPECT_TRUE(Traced("RidePlayer 41"));
  EXPECT_FLOAT_EQ(player_->position.z, -5050.0f);
}

// Absent blocks skip their steps with one line each naming the file and the block: no car without the
// car's blocks; no jump block; the traversal row without its motion; a ride without its motions, named
// once however often it is taken.
TEST_F(R532, AbsentBlocksSkipTheirStepsWithALineNamingFileAndBlock) {
  Start(room_test::R532File({27}));
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault st5/r532.dat: no car blocks 27 and 28"});
  EXPECT_TRUE(Cars().empty());
  R532Frame();
  for (int area : kStopAreas) EXPECT_FALSE(Enabled(area));

  ClearScene();
  Start(room_test::R532File({44, 43, 29, 36}));
  EXPECT_EQ(Lines("RoomFault"), (std::vector<std::string>{"RoomFault st5/r532.dat: no jump block 44",
                                                          "RoomFault st5/r532.dat: no traversal block 43"}));
  for (int ride = 0; ride < 2; ++ride) Ride(0, false);
  EXPECT_EQ(Count("RoomFault st5/r532.dat: no ride motion block 29"), 1);
  EXPECT_EQ(Count("RoomFault st5/r532.dat: no ride motion block 36"), 1);
  EXPECT_EQ(Count("Ride 0"), 2) << "the rides still ran";
}

// Without the player's ride motion the ride waits on nothing: his own motion, a looping one, never
// ends, so the wait would hold the event lock for good. The ride ends at once on the nearest car.
TEST_F(R532, WithoutThePlayersRideMotionTheRideEndsAtOnce) {
  Start(room_test::R532File({36}));
  const Bytes idle = worldtest::Motion(30, {});
  MotionData loop;
  ASSERT_EQ(MotionDataBind(&loop, idle.data(), static_cast<uint32_t>(idle.size()), "idle"), 1);
  ModelMotSet(player_, &loop, 0, 0, MOT_PLAY_LOOP, nullptr);
  ASSERT_FALSE(RoomMotionEnded(player_));
  CarsAway();
  CarPartTo(Cars()[0], kStops[0]);
  PlayerTo(At(0));
  for (int i = 0; i < 3 && !Traced("Ride 0"); ++i) RoomFrames(R532Frame, 1);
  ASSERT_TRUE(Traced("Ride 0"));
  PlayerAway();
  RoomFrames(R532Frame, 2);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_NE(player_->body.flags & HIT_BODY_BACKGROUND, 0);
  EXPECT_EQ(Count("RoomFault st5/r532.dat: no ride motion block 36"), 1);
}

class R532Waves : public R532 {
 protected:
  // The characters made from the entries: live ones with their set numbers.
  static std::vector<EnemyBase*> Made() {
    std::vector<EnemyBase*> out;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      auto* e = static_cast<EnemyBase*>(u);
      if (e != g_PlayerUnit && e->setNumber >= 93 && e->setNumber <= 134 && UnitIsLive(e)) out.push_back(e);
    }
    return out;
  }
  static EnemyBase* MadeOf(int entry) {
    for (EnemyBase* e : Made())
      if (e->setNumber == entry) return e;
    return nullptr;
  }
};

// The start makes entries 93, 94 and 96; wave A's nine follow. Before wave B (limit 7) five of the
// twelve are released: the farthest eligible ones; the spared variants and the near ones stay even
// above the limit.
TEST_F(R532Waves, TheCullReleasesTheFarthestEligibleFirst) {
  Start();
  RoomFrames(R532Frame, 2);
  EXPECT_EQ(Made().size(), 3u);
  PlayerTo(At(9));
  RoomFrames(R532Frame, 1);
  PlayerAway();
  ASSERT_EQ(Made().size(), 12u);
  // Ids of the common family, active, at rising distances from wave B's area, where the player stands
  // at the cull; two of the farthest are spared variants and one stands within the cull's minimum.
  const Vec4 at = At(10);
  const auto away = [&](EnemyBase* e, float dx) { Place(e, Vec4{at.x + dx, at.y, at.z, 1.0f}); };
  int k = 0;
  for (EnemyBase* e : Made()) {
    e->id = 0x11;
    e->stateBits |= 1u << 5;
    away(e, 1000.0f * static_cast<float>(++k));
  }
  away(MadeOf(114), 30000.0f);
  MadeOf(114)->variant = 11;
  away(MadeOf(103), 29000.0f);
  MadeOf(103)->variant = 22;
  away(MadeOf(93), 20.0f);
  std::vector<std::pair<float, int>> eligible;
  for (EnemyBase* e : Made())
    if (e->setNumber != 114 && e->setNumber != 103) eligible.emplace_back(e->position.x - at.x, e->setNumber);
  std::sort(eligible.rbegin(), eligible.rend());
  PlayerTo(At(10));
  RoomFrames(R532Frame, 1);
  EXPECT_EQ(Calls("ActorRelease"), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MadeOf(eligible[i].second), nullptr) << eligible[i].second;
  EXPECT_NE(MadeOf(114), nullptr);
  EXPECT_NE(MadeOf(103), nullptr);
  EXPECT_NE(MadeOf(93), nullptr);
  EXPECT_EQ(Calls("EmSpawnFromEntry"), 3 + 9 + 7);
}

// An empty entry (id 0) makes no character: the player stays the one player.
TEST_F(R532Waves, AnEmptyEntryMakesNoCharacter) {
  Start();
  g_SystemWork->game.enemySet[94][EM_SET_ENTRY_ID] = EM_ID_PLAYER;
  RoomFrames(R532Frame, 2);
  EXPECT_TRUE(Traced("EmSpawnFromEntry 94 none"));
  EXPECT_EQ(g_PlayerUnit, player_);
  EXPECT_EQ(Made().size(), 2u);
}

// A spawn the pool refuses leaves its handle unbound and the rest of the wave goes on.
TEST_F(R532Waves, ARefusedSpawnBindsNothing) {
  Start();
  RoomFrames(R532Frame, 2);
  std::vector<EnemyBase*> fillers;
  while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
    static_cast<EnemyBase*>(u)->flags |= UNIT_LIVE;
    fillers.push_back(static_cast<EnemyBase*>(u));
  }
  PlayerTo(At(14));
  RoomFrames(R532Frame, 1);
  EXPECT_EQ(Lines("EmSpawnFromEntry 12"), (std::vector<std::string>{"EmSpawnFromEntry 123 none", "EmSpawnFromEntry 124 none"}));
  EXPECT_EQ(MadeOf(123), nullptr);
  for (EnemyBase* u : fillers) g_EnemyPool.ReleaseNow(u);
}

}  // namespace

}  // namespace room_st5_r532_test
