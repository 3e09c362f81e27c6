// Room 0x403: the cap (7 under wave flags 64, 67, 80, 81, 83 and 85, else 8); the revivals at 20 and 45
// kills, the second first when both are due, each waiting for cap - 1 live and holding the waves; no
// spawn while the player's status has bit 0x40000; the guards of the start point and the record; the
// ride's shots only between frame 61 and 30 before the end, the player given back; set objects 150 to
// 162 following flag 86.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/object/common/obj_calls.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_body.h"
#include "room/room_files.h"
#include "room/st4/arena_fixture.h"
#include "scenario/sce_ports_bind.h"
#include "world/world_fixtures.h"

namespace room_st4_r403_test {

namespace {

using room_test::Bytes;
using room_test::Trace;

// Blocks 36 and 37: the player's ride motions (100 frames), 40 and 41 the machine's, 38 and 39 its
// model and textures, 42 the record's block.
Bytes R403File() {
  return room_test::BlocksFile(53, {{36, worldtest::Motion(100, {})},
                                    {37, worldtest::Motion(100, {})},
                                    {38, worldtest::ModelBin({{255, 0, 0, 0}})},
                                    {39, worldtest::TexturePack()},
                                    {40, worldtest::Motion(100, {})},
                                    {41, worldtest::Motion(100, {})},
                                    {42, Bytes(16, 3)}});
}

struct StatusPort : ScePortsBind {
  uint32_t PlGetStatus() override { return status; }
  uint32_t status = 0;
};

class R403 : public room_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    InArena(0x403);
    EntriesRange(0, 200);
    ScePlayerPortBind(&status_);
  }
  void TearDown() override {
    ScePlayerPortBind(nullptr);
    ObjCallObserve(nullptr);
    ArenaTest::TearDown();
  }
  void StartRoom() { Start(0x403, 0, R403File(), R403Init); }
  StatusPort status_;
};

TEST_F(R403, TheCapIsSevenUnderItsWaveFlagsElseEight) {
  for (uint32_t wave : {64u, 65u, 67u, 80u, 84u, 85u}) {
    SCOPED_TRACE(wave);
    StartRoom();
    const auto live = LiveFor({170, 171, 172, 173, 174, 175, 176});  // 7 live
    Frames(R403Frame, 1, {wave});
    const bool low = wave == 64 || wave == 67 || wave == 80 || wave == 85;
    EXPECT_EQ(Calls("Spawn "), low ? 0 : 1);
    Kill(live);
    ClearScene();
    EntriesRange(0, 200);
  }
}

TEST_F(R403, RevivalsComeAt20And45KillsTheSecondFirstAndHoldTheWavesUntilCapLessOneLive) {
  StartRoom();
  std::vector<EnemyBase*> live;
  for (int n = 150; n < 200; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
  Frames(R403Frame, 3);  // total 50
  // 45 killed in one step: 5 live, both due; the second wins.
  Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + 45));
  Trace().clear();
  Frames(R403Frame, 1, {65});
  EXPECT_EQ(Lines("Revive "), std::vector<std::string>{"Revive 138"});
  EXPECT_EQ(Calls("Spawn "), 0) << "no wave in a revival's frame";
  Trace().clear();
  Frames(R403Frame, 1, {65});
  EXPECT_EQ(Lines("Revive "), std::vector<std::string>{"Revive 137"}) << "the first follows";
  EXPECT_TRUE(FlagArrayTest(1));
  EXPECT_TRUE(FlagArrayTest(2));
  Trace().clear();
  Frames(R403Frame, 1, {65});
  EXPECT_GT(Calls("Spawn "), 0) << "waves again";
}

// The first count is the previous frame's live count: 30 counted on the first frame, 25 of them gone
// before the second, which takes 30 as the first count and so sees 25 kills (a count of the same frame
// would see none).
TEST_F(R403, TheFirstCountIsThePreviousFramesLiveCount) {
  StartRoom();
  std::vector<EnemyBase*> live;
  for (int n = 150; n < 180; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
  Frames(R403Frame, 1);
  EXPECT_FALSE(FlagArrayTest(0));
  Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + 25));
  Trace().clear();
  Frames(R403Frame, 1);
  EXPECT_TRUE(FlagArrayTest(0));
  EXPECT_EQ(Lines("Revive "), std::vector<std::string>{"Revive 137"});
}

TEST_F(R403, ADueRevivalWaitsForCapLessOneLiveAndHoldsTheWaves) {
  StartRoom();
  std::vector<EnemyBase*> live;
  for (int n = 150; n < 180; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
  Frames(R403Frame, 3);  // total 30
  Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + 20));  // 10 live: above 7
  Trace().clear();
  Frames(R403Frame, 3, {65});
  EXPECT_EQ(Calls("Revive "), 0);
  EXPECT_EQ(Calls("Spawn "), 0);
  Kill(std::vector<EnemyBase*>(live.begin() + 20, live.begin() + 23));  // 7 live: cap 8 less one
  Frames(R403Frame, 1, {65});
  EXPECT_EQ(Lines("Revive "), std::vector<std::string>{"Revive 137"});
}

TEST_F(R403, NoSpawnWhileThePlayerHasStatusBit0x40000) {
  StartRoom();
  status_.status = PL_STATUS_LADDER;
  Frames(R403Frame, 3, {64});
  EXPECT_EQ(Calls("Spawn "), 0);
  status_.status = 0;
  Frames(R403Frame, 1, {64});
  EXPECT_EQ(Lines("Spawn ")[0], "Spawn 6");
}

TEST_F(R403, TheGuardsOfTheStartPointAreMadeBeforeTheRecordIsHandedOver) {
  RandIs(1);  // start point 1: eight guards
  StartRoom();
  const std::vector<std::string> guards = Lines("Guard ");
  EXPECT_EQ(guards, (std::vector<std::string>{"Guard 141", "Guard 142", "Guard 143", "Guard 145", "Guard 146",
                                              "Guard 147", "Guard 148", "Guard 149"}));
  EXPECT_LT(Position("Guard 149"), Position("TimedModeStart 49963 20536 17277"));
  ASSERT_EQ(game_.started.size(), 1u);
  EXPECT_EQ(game_.started[0].rotation[1], -0.9f);
  EXPECT_EQ(game_.started[0].block[0], 3);
}

TEST_F(R403, TheRideShootsBetweenFrame61And30BeforeTheEndAndGivesThePlayerBack) {
  static int shots = 0;
  shots = 0;
  ObjCallObserve([](const ObjCall& c) { shots += c.kind == OBJ_CALL_SHOT; });
  Build({ScriptArea(11)});
  StartRoom();
  PlayerTo(At(11));
  ASSERT_TRUE(FramesUntil(R403Frame, "Ride 100", 5));
  PlayerAway();
  Frames(R403Frame, 110);
  EXPECT_EQ(shots, 100 - 30 - 61) << "frames 61 to 69 before the end";
  EXPECT_EQ(player_->body.flags & HIT_BODY_ON, HIT_BODY_ON);
}

TEST_F(R403, Flag86HidesSetObjects150To162) {
  std::vector<uint8_t> objects;
  for (uint8_t n = 150; n <= 162; ++n) objects.push_back(n);
  SetObjectsAt(objects);
  StartRoom();
  Frames(R403Frame, 1, {86});
  EXPECT_TRUE(FlagArrayTest(3));
  for (uint8_t n : objects) EXPECT_FALSE(SetObjGet(n)->flags & UNIT_DATA_BOUND) << int(n);
  Frames(R403Frame, 1);
  EXPECT_FALSE(FlagArrayTest(3));
  for (uint8_t n : objects) EXPECT_TRUE(SetObjGet(n)->flags & UNIT_DATA_BOUND) << int(n);
}

// The arenas on a room file without their blocks (and r402 without its walls): each absent block is one
// fault line naming it, the record is still handed over, and a ride without its motions ends at once with the player given back.
TEST_F(R403, ArenasWithoutTheirBlocksNameThemAndRideNoMotion) {
  struct Case {
    uint16_t room;
    RoomFunction init, frame;
    int rideArea;  // -1: none
    std::vector<std::string> faults;
  };
  const std::vector<Case> cases = {
      {0x402, R402Init, R402Frame, -1,
       {"RoomFault no set object 64", "RoomFault no set object 65", "RoomFault timed mode: no block 36"}},
      {0x403, R403Init, R403Frame, 11,
       {"RoomFault blocks 38 and 39", "RoomFault timed mode: no block 42", "RoomFault motion block 36"}},
      {0x404, R404Init, R404Frame, 0,
       {"RoomFault blocks 29 and 30", "RoomFault timed mode: no block 33", "RoomFault motion block 27"}},
  };
  RandIs(0);  // start point 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    InArena(c.room);
    Build(c.rideArea >= 0 ? std::vector<scene_test::AreaDef>{ScriptArea(static_cast<uint8_t>(c.rideArea))}
                          : std::vector<scene_test::AreaDef>{});
    game_.started.clear();
    Trace().clear();
    Start(c.room, 0, room_test::BlocksFile(10, {}), c.init);
    EXPECT_EQ(game_.started.size(), 1u);
    if (c.rideArea >= 0) {
      PlayerTo(At(c.rideArea));
      ASSERT_TRUE(FramesUntil(c.frame, "Ride 0", 5));
      PlayerAway();
      Frames(c.frame, 2);
      EXPECT_EQ(player_->body.flags & HIT_BODY_ON, HIT_BODY_ON);
    }
    for (const std::string& f : c.faults) EXPECT_TRUE(Traced(f)) << f;
    EXPECT_EQ(Lines("RoomFault ").size(), c.faults.size());
    ClearScene();
  }
}

}  // namespace

}  // namespace room_st4_r403_test
