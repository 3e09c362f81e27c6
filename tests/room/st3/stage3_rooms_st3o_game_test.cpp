// Room 0x334 in the real game loop, on a room file the suite writes, entered through the real room
// change, run, left (to room 0x333, a room that runs nothing yet) and entered again: every entry boards
// the vehicle at its stop with room flags 0 and 1 and one snapshot; global flag 64 arms the release, which
// 90 frames later sends the vehicle on. The run's rows of (frame, flag, event) match a golden table, twice
// the same, with no fault line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "prog/enemy/hit/em_hit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/rides/ride_carry.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/world/objects/model_object.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st3/st3o_files.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_st3o_game_files.h"

namespace room_st3_stage3_rooms_st3o_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_334::R334GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class R334Game : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r334", R334GameFile()}, {"st3/r333", room_test::GameRoomFile({}, {}, {}, 4, {})}},
                 CoreWithProps());
    NullGame::SetUpTestSuite();
  }
  // The shared random generator given back as it was (later suites' cases read its draws), and the
  // ride's marks that outlive the game: the player's carry offset and the aboard flag.
  void SetUp() override {
    St2Game::SetUp();
    randomState_ = MathRandState();
  }
  void TearDown() override {
    RideCarryCamera(nullptr);
    StatFlagClear(26);
    MathRandSeed(randomState_);
    St2Game::TearDown();
  }
  uint16_t randomState_ = 0;
  static ObjVehicle* Vehicle() {
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      if (auto* v = dynamic_cast<ObjVehicle*>(u)) return v;
    return nullptr;
  }
  static int Snapshots() {
    int n = 0;
    for (const std::string& s : room_test::Trace()) n += s == "GameSnapshotSave";
    return n;
  }
  // Entered from room 0x333 through the room change and run n frames; the vehicle (null: a failure).
  ObjVehicle* EnterAndRun(int frames) {
    Enter(0x334, 0x333, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    EXPECT_TRUE(InRoomNumber(0x334));
    RunUntil([] { return false; }, frames);
    return Vehicle();
  }
};

// Entered from room 0x333: boarded at the stop (stage 5) with flags 0 and 1, progress flag 24 and one
// snapshot, held there 300 frames; global flag 64 (its flag area) takes a second snapshot and 90 frames later global flag
// 4 sends the vehicle on to stage 6. Left and entered again: boarded at the stop once more.
TEST_F(R334Game, Room334BoardsAtItsStopAndIsReleasedByFlag64) {
  TwoRuns(__FILE__, {"room 0x334"}, [this] {
    ObjVehicle* v = EnterAndRun(300);
    golden_.Sample();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->routine[0], 5);
    EXPECT_EQ(Flags(0x334) & (Flag(0) | Flag(1)), Flag(0) | Flag(1));
    EXPECT_TRUE(GameProgressFlagTest(24));
    EXPECT_EQ(Snapshots(), 1);
    PlayerTo(0.0f, -20000.0f);
    ASSERT_TRUE(RunUntil([] { return FlagArrayTest(64) != 0; }, 10)) << "the flag area";
    ASSERT_TRUE(RunUntil([] { return FlagArrayTest(4) != 0; }, 120));
    golden_.Sample();
    EXPECT_EQ(Snapshots(), 2);
    ASSERT_TRUE(RunUntil([] { return Vehicle() && Vehicle()->routine[0] == 6; }, 10));
    RunUntil([] { return false; }, 60);
    golden_.Sample();
    Enter(0x333, 0x334, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    Enter(0x334, 0x333, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    RunUntil([] { return false; }, 30);
    ASSERT_NE(Vehicle(), nullptr);
    EXPECT_EQ(Vehicle()->routine[0], 5);
    EXPECT_EQ(Snapshots(), 3);
  });
}

// The vehicle sent to its last stage: the boss comes with its two hit zones; shot in them until its hit
// points are gone within its motion, the vehicle takes its closing motion and area 0 fires.
TEST_F(R334Game, Room334BossBeatenTakesTheClosingMotionAndFiresArea0) {
  TwoRuns(__FILE__, {"room 0x334"}, [this] {
    ObjVehicle* v = EnterAndRun(5);
    ASSERT_NE(v, nullptr);
    v->routine[0] = 11, v->routine[1] = 0;
    ASSERT_TRUE(RunUntil([] { return LiveProps().size() == 2; }, 10)) << "the two hit zones";
    golden_.Sample();
    auto beaten = [] {
      for (const std::string& s : room_test::Trace())
        if (s.rfind("BossHp ", 0) == 0 && std::stoi(s.substr(7)) <= 0) return true;
      return false;
    };
    for (int k = 0; k < 25 && !beaten(); ++k) {
      EnemyBase* zone = LiveProps()[0];
      EmHitSet(&zone->hitRecord, EM_HIT_PENDING, 0, 13, &zone->position, 0, nullptr);
      RunUntil([] { return false; }, 1);
    }
    ASSERT_TRUE(beaten());
    golden_.Sample();
    ASSERT_TRUE(RunUntil([] { return Vehicle() && ObjVehicleTest(Vehicle(), VEHICLE_ALT_END_DONE); }, 120));
    RunUntil([] { return false; }, 2);
    golden_.Sample();
    EXPECT_TRUE(Traced("AreaTrigger 0"));
    EXPECT_FALSE(FlagArrayTest(8)) << "no strike";
  });
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3o_game_test
