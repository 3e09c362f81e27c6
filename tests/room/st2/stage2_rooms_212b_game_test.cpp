// Stage 2's room 0x212 in the real game loop, on a room file the suite writes, entered through the real
// room change, its plates solved before (shutter 27 up): the
// scene of area 1 starts the falling ceiling, whose four targets (refused by a full pool first, made
// again once it has room) are shot to stop it and raise shutter 22; the reunion waits for the partner
// in area 19; with the partner brought in at a first entry, her reunion drops shutter 34 and sends
// the roller. Each run's trace table matches its golden; no fault line is printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/eff_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/ally_package.h"
#include "room/golden_trace.h"
#include "room/st2/r212_files.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_212b_game_files.h"

namespace room_st2_stage2_rooms_212b_game_test {

namespace {

using room_test::AreaAt;
using room_test::kFloor;
using scenario_test::Bytes;
using room_test::stage2_212b::kEtcToppler;
using room_test::stage2_212b::kPlate;
using room_test::stage2_212b::TopplerEffects;
using room_test::stage2_212b::R212GameFile;

class Stage2Rooms212b : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    std::vector<Bytes> core(12);
    core[7] = room_test::ChainModel(2);  // the targets
    core[8] = worldtest::TexturePack();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r211", room_test::BlocksFile(4, {})},
                  {"st2/r212", R212GameFile()}},
                 core);
    tree_->File("em/pl11.dat", scenario_test::Text(room_test::PartnerPackage()));  // the escorted partner
    tree_->File("em/pl11.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    tree_->File("event/evd/r212s00.evd",
                scenario_test::Text(scene_test::EventFile("event/evd/r212s00.evd", {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  static std::vector<EnemyBase*> Targets() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->id == OBJEM_ANIM_PROP) out.push_back(static_cast<EnemyBase*>(o));
    return out;
  }
  static void Put(ModelObject* u, float x, float z) {
    if (u) u->position = Vec4{x, kFloor, z, 1.0f};
  }
  static void Away() { Put(g_PlayerUnit, -60000.0f, 60000.0f); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Frame(), 0);
  }
  // A new game's first entry (the partner not yet spawned), traced from its start, its stderr taken.
  void FirstEntry() {
    StartNewGame();
    golden_.Start();
    testing::internal::CaptureStderr();
    StatFlagClear(101);
    Enter(0x212, 0x211, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x212));
    Frames(3);
  }
  room_test::GoldenTrace golden_;
};

TEST_F(Stage2Rooms212b, Room212sTargetsStopTheCeilingAndTheReunionWaitsForThePartner) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  RoomGetState(0x212)->flags = 0x80000000u >> 1;  // the plates solved before (their own case follows)
  Enter(0x212, 0x211, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x212));
  Frames(3);
  EXPECT_TRUE(RoomDoorUnlockIs(77) && RoomDoorUnlockIs(57)) << "shutters 22 and 34 up";
  EXPECT_TRUE(RoomDoorUnlockIs(58)) << "shutter 27 up: the plates were solved";

  // The targets: four made; a full pool refuses them and they come again once it has room.
  ASSERT_EQ(Targets().size(), 4u);
  for (EnemyBase* u : Targets()) g_EnemyPool.ReleaseNow(u);
  std::vector<EnemyBase*> fillers;
  while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
    static_cast<EnemyBase*>(u)->flags |= UNIT_LIVE;
    fillers.push_back(static_cast<EnemyBase*>(u));
  }
  Frames(3);
  EXPECT_TRUE(Targets().empty());
  for (EnemyBase* u : fillers) g_EnemyPool.ReleaseNow(u);
  Frames(2);
  ASSERT_EQ(Targets().size(), 4u);

  // The scene of area 1 drops shutter 27 and starts the ceiling; four targets shot stop it.
  Put(g_PlayerUnit, 0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("DoorUnlockClear 58", 300));
  Away();
  Frames(30);
  const float lowered = SetObjGet(12)->position.y;
  EXPECT_LT(lowered, 0.0f) << "the ceiling sinks";
  for (EnemyBase* t : Targets()) {
    AnimPropOf(t)->event = 1;
    Frames(1);
  }
  ASSERT_TRUE(FramesUntilTraced("FlagArraySet 2", 5));
  Frames(5);
  const float stopped = SetObjGet(12)->position.y;
  Frames(10);
  EXPECT_FLOAT_EQ(SetObjGet(12)->position.y, stopped) << "stopped where it was";
  EXPECT_FALSE(Traced("SceGamePortGet().GameOverStart"));

  // The reunion waits for the partner in area 19; the suite's loop brings no partner, so it stays armed
  // (its run is r212_test's), and the player in area 19 does not start it.
  Put(g_PlayerUnit, -20000.0f, 20000.0f);
  Frames(10);
  EXPECT_TRUE(RoomDoorUnlockIs(57)) << "shutter 34 stays up";
  if (g_PartnerUnit) {
    Put(g_PartnerUnit, -20000.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced("DoorUnlockClear 57", 300)) << "shutter 34 down";
    ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 1200)) << "the riders' end";
    ASSERT_TRUE(FramesUntilTraced("FlagArraySet 8", 200)) << "the roller stopped";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x212"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

// The plates on the first entry: the player, the partner and both topplers, one on each plate, solve
// them (room flag 1, the topplers' flags of plates 2 and 3, the cut raises shutter 27); entered again,
// each toppler is back on its plate and sinks 60 with it.
TEST_F(Stage2Rooms212b, Room212sPlatesAreSolvedByAnyMixAndTheTopplersStayOnThem) {
  ASSERT_NO_FATAL_FAILURE(FirstEntry());
  EnemyBase* toppler[2] = {nullptr, nullptr};
  ASSERT_TRUE(EtcGetToppler(5, &toppler[0]) && toppler[0]) << "the topplers are made";
  ASSERT_TRUE(EtcGetToppler(6, &toppler[1]) && toppler[1]);
  ASSERT_NE(g_PartnerUnit, nullptr);
  EXPECT_FALSE(RoomDoorUnlockIs(58)) << "shutter 27 down";

  ModelObject* const on[4] = {g_PlayerUnit, g_PartnerUnit, toppler[0], toppler[1]};
  for (int k = 0; k < 4; ++k) Put(on[k], kPlate[k][0], kPlate[k][1]);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 10)) << "solved";
  EXPECT_TRUE(Traced("RoomFlagSet 7")) << "toppler A on plate 2";
  EXPECT_TRUE(Traced("RoomFlagSet 12")) << "toppler B on plate 3";
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
  EXPECT_TRUE(RoomDoorUnlockIs(58)) << "shutter 27 up";

  Enter(0x211, 0x212, 0, 5000.0f, 5000.0f);
  Enter(0x212, 0x211, 0, -60000.0f, 60000.0f);
  Frames(3);
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(EtcGetToppler(5 + t, &toppler[t]) && toppler[t]);
    EXPECT_FLOAT_EQ(toppler[t]->position.x, kPlate[2 + t][0]);
    EXPECT_FLOAT_EQ(toppler[t]->position.z, kPlate[2 + t][1]);
    EXPECT_FLOAT_EQ(toppler[t]->position.y, -60.0f) << "sunk with its plate";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x212"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

// The first entry with the plates unsolved brings the escorted partner in (her package on the tree);
// the scene of area 1 and the ceiling's targets shot, the partner put in area 19 plays the reunion on
// her own routine: shutter 34 drops and the roller runs (no riders are placed here, so their watch ends
// at once and sets room flag 2).
TEST_F(Stage2Rooms212b, Room212sReunionPlaysWithThePartnerAndSendsTheRoller) {
  ASSERT_NO_FATAL_FAILURE(FirstEntry());
  ASSERT_NE(g_PartnerUnit, nullptr) << "the first entry brings the partner in";
  Put(g_PartnerUnit, -60000.0f, 58000.0f);

  Put(g_PlayerUnit, 0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r212s00.evd", 300));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
  Away();
  Frames(30);
  for (EnemyBase* t : Targets()) {
    AnimPropOf(t)->event = 1;
    Frames(1);
  }
  ASSERT_TRUE(FramesUntilTraced("FlagArraySet 2", 5));

  Put(g_PartnerUnit, -20000.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("PartnerSetOwnRoutine", 60)) << "the reunion's routine";
  ASSERT_TRUE(FramesUntilTraced("DoorUnlockClear 57", 300)) << "shutter 34 down";
  ASSERT_TRUE(FramesUntilTraced("CamSetById 6", 600));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 600));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 1500)) << "the riders' end";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x212"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_212b_game_test
