// Stage 2's rooms 0x20a onward in the real game loop, on room files, scenery and placement lists the
// suite writes: each room entered through the real room change, its set-up at its load, its scripts in
// the room frames, driven by the pad script and by putting the player in its areas; each left and
// entered again shows its end state and plays none of it, and no fault line is printed.
#include <gtest/gtest.h>

#include "dwr/input/dwr_pad_script.h"
#include "enemy/enemy_packs.h"
#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_shape.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "weapon/weapon_fixture.h"
#include "room/st2/stage2_rooms_20a_game_files.h"

namespace room_st2_stage2_rooms_20a_game_test {

namespace {

using namespace room_test;
using room_test::stage2_20a::kEtcDoor;
using room_test::stage2_20a::ActionAt;
using room_test::stage2_20a::FlagAreaDef;
using room_test::stage2_20a::R20aGameFile;
using room_test::stage2_20a::R20bGameFile;
using room_test::stage2_20a::R20cGameFile;
using room_test::stage2_20a::R20fGameFile;
using room_test::stage2_20a::R210GameFile;
using room_test::stage2_20a::R211GameFile;
using room_test::stage2_20a::R20aList3;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

Vec4 FlagAreaAt(int n) { return Vec4{4000.0f * static_cast<float>(n - 64) - 24000.0f, kFloor, -30000.0f, 1.0f}; }

class Stage2Rooms20a : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                 {"st2/r20a", R20aGameFile()},
                 {"st2/r20b", R20bGameFile()},
                 {"st2/r20c", R20cGameFile()},
                 {"st2/r20f", R20fGameFile()},
                 {"st2/r210", R210GameFile()},
                 {"st2/r211", R211GameFile()}});
    tree_->File("etc/core.dat", scenario_test::Text(room_test::TargetsCorePackage()));  // over the shared one
    tree_->File("etc/embrek03.esl", scenario_test::Text(R20aList3()));
    tree_->File("event/evd/r20bs00.evd",
                scenario_test::Text(scene_test::EventFile("event/evd/r20bs00.evd", {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    Variant(false);
    StatFlagClear(101);
    room_test::St2Game::TearDown();
  }
  // The game variant as each room entry takes it (from the difficulty mode).
  static void Variant(bool on) { g_SystemWork->game.difficultyMode = on ? 4 : 1; }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  // The action button pressed every other frame for n frames.
  static void Press(DwrPadScript& pad, int n) {
    pad.Clear();
    for (int i = 0; i < n; ++i) pad.Add(1, i % 2 ? 0 : DWR_PAD_BUTTON_SQUARE);
    DwrPadScriptInstall(&pad);
  }
  // The target prop whose hit shape has the radius (the switch 100, the lock 150, the panel 50).
  static EnemyBase* Target(float radius) {
    for (EnemyBase* u : Targets())
      for (const HitShape* h = &u->hitShape; h; h = h->next)
        if (h->radius == radius) return u;
    return nullptr;
  }
  static RoomState* State(uint16_t room) { return RoomGetState(room); }
  // The live target props (id 0x5d) in their pool order.
  static std::vector<EnemyBase*> Targets() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->id == 0x5d) out.push_back(static_cast<EnemyBase*>(o));
    return out;
  }
  GoldenTrace golden_;
};

// Room 0x20a: each container opened by the action button, door 11 barred, door 17 held; entered again
// they show open at once.
TEST_F(Stage2Rooms20a, Room20aOpensItsContainersAndHoldsDoor17) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x20a, 0x209, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x20a));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("EmDoorClose"));
  EXPECT_TRUE(Traced("EmDoorAddBar"));
  EnemyBase* door11 = nullptr;
  ASSERT_TRUE(EtcGetDoor(11, &door11));
  EXPECT_TRUE(EmDoorHasBar(door11));
  DwrPadScript pad;
  const int areas[] = {7, 8, 12, 11, 14};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(areas[k]);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    PlayerAt(4000.0f * areas[k] - 30000.0f, -20000.0f);
    Press(pad, 20);
    const bool ok = RunUntil([&] { return (State(0x20a)->flags & Flag(2 + k)) != 0; }, 200);
    ASSERT_TRUE(ok);
    DwrPadScriptInstall(nullptr);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
  }
  EXPECT_TRUE(Traced("SceDoorAnimate 15 0 27 42"));
  // The message of area 2: the partner not along, no prompt at area 5.
  PlayerAt(0.0f, 20000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  PlayerAt(0.0f, 24000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));

  Enter(0x20b, 0x20a, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x20a, 0x20b, 0, 0.0f, 0.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(CountPrefix("SceDoorAnimate"), 5);
  for (int object : {33, 35, 38, 39}) EXPECT_TRUE(TracedPrefix("SceDoorAnimate 9 1 -1 " + std::to_string(object)) ||
                                                  TracedPrefix("SceDoorAnimate 8 1 -1 " + std::to_string(object)));
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x20a"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x20b without the game variant: the group by the player's height, the chapter-end scene and
// chapter 7's end; with it, the spawner's first step on flag 64's area.
TEST_F(Stage2Rooms20a, Room20bPlaysItsChapterEndAndItsSpawnerWithTheVariant) {
  StartNewGame();
  golden_.Start();
  Variant(false);
  testing::internal::CaptureStderr();
  Enter(0x20b, 0x20a, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x20b));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NE(State(0x20b)->flags & Flag(1), 0u) << "no item event without the variant";
  EXPECT_TRUE(Traced("Group hidden")) << "standing at the floor's height";
  EXPECT_EQ(CountPrefix("EmDoorAddBar"), 2);
  PlayerAt(FlagAreaAt(64).x, FlagAreaAt(64).z);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(EmFindBySetNo(17), nullptr) << "no spawner";
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd 7 -1", 300));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r20bs00.evd"));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);

  // With the variant: the intro once, the spawner's step 1 on flag 64.
  Variant(true);
  room_test::Trace().clear();
  Enter(0x20b, 0x20a, 0, 0.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 21", 10));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 600));
  PlayerAt(FlagAreaAt(64).x, FlagAreaAt(64).z);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 10));
  for (int n : {17, 6, 4, 5}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  EXPECT_FALSE(Traced("SceChapterEnd 7 -1")) << "played once";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x20b"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x20c: the descent with its rotation, the panels by area 9, the panel target's close, the
// targets made again after a full pool, and the lock target's gate; entered again, the platform down
// and the gate open.
TEST_F(Stage2Rooms20a, Room20cDescendsOpensItsPanelsAndItsGate) {
  StartNewGame();
  golden_.Start();
  Variant(true);
  g_SystemWork->game.rank = 5;
  testing::internal::CaptureStderr();
  Enter(0x20c, 0x20b, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x20c));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(6)->position.y, 4000.0f);
  ASSERT_EQ(Targets().size(), 3u);

  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 3", 5));
  ASSERT_TRUE(RunUntil([] { return CountPrefix("Rotation") >= 4; }, 600));
  EXPECT_FLOAT_EQ(SetObjGet(6)->position.y, 0.0f);
  EXPECT_EQ(CountPrefix("EmDoorAddBar"), 2);
  EXPECT_NE(EmFindBySetNo(214), nullptr);
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));

  // The panels by area 9; the panel target (the last made) shuts them by 0.349 a frame.
  PlayerAt(20000.0f, 0.0f);
  ASSERT_TRUE(RunUntil([] { return FlagArrayTest(7) && g_EvtTasks.eventLock == 0; }, 300));
  EXPECT_FLOAT_EQ(SetObjGet(7)->rotation.z, 0.0f);
  EnemyBase* lock = Target(150.0f);
  EnemyBase* panel = Target(50.0f);
  ASSERT_NE(lock, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(lock->hp, 1);
  EXPECT_EQ(panel->hp, 1);
  PlayerAt(-20000.0f, 0.0f);
  AnimPropOf(panel)->event = 1;
  ASSERT_TRUE(RunUntil([] { return SetObjGet(7)->rotation.z > 0.0f; }, 5));
  EXPECT_NEAR(SetObjGet(7)->rotation.z, 0.34906587f, 1e-5f);
  ASSERT_TRUE(RunUntil([] { return !FlagArrayTest(7) && !FlagArrayTest(8); }, 30));
  EXPECT_EQ(lock->hp, 0);

  // A full pool refuses the targets; once it has room they come again.
  for (EnemyBase* u : Targets()) g_EnemyPool.ReleaseNow(u);
  std::vector<EnemyBase*> fillers;
  while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
    static_cast<EnemyBase*>(u)->flags |= UNIT_LIVE;
    fillers.push_back(static_cast<EnemyBase*>(u));
  }
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Targets().empty());
  for (EnemyBase* u : fillers) g_EnemyPool.ReleaseNow(u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(Targets().size(), 3u) << "the switch, lock and panel targets";
  EXPECT_FALSE(TracedPrefix("RoomFault"));

  // Area 9 again, then the lock target: the gate opens for good.
  PlayerAt(20000.0f, 0.0f);
  ASSERT_TRUE(RunUntil([] { return FlagArrayTest(7) && g_EvtTasks.eventLock == 0; }, 300));
  PlayerAt(-20000.0f, 0.0f);
  ASSERT_NE(Target(150.0f), nullptr);
  AnimPropOf(Target(150.0f))->event = 1;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 0", 5));
  ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 200));
  EXPECT_TRUE(Traced("EmGateOpen"));

  Enter(0x20b, 0x20c, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x20c, 0x20b, 0, 5000.0f, 5000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(6)->position.y, 0.0f);
  EXPECT_TRUE(Traced("EmGateSetOpen"));
  EXPECT_EQ(CountPrefix("EmDoorSetBrokenOpen"), 2);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x20c"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x20f: the patrols at entry, the lever scene raising the gate to 3500, wave A by its zone;
// entered again the gate stands open and no wave comes twice.
TEST_F(Stage2Rooms20a, Room20fRaisesItsGateAndBringsItsWaves) {
  StartNewGame();
  golden_.Start();
  Variant(true);
  testing::internal::CaptureStderr();
  Enter(0x20f, 0x20e, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x20f));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  for (int n : {220, 225, 226}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  EXPECT_TRUE(Traced("EmDoorAddBar"));
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 0.0f);
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 5));
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 400));
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 3500.0f);
  EXPECT_FLOAT_EQ(SetObjGet(25)->rotation.z, 1.5707964f);
  PlayerAt(-20000.0f, -30000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 5));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NE(EmFindBySetNo(229), nullptr);

  Enter(0x20e, 0x20f, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x20f, 0x20e, 0, 0.0f, 0.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 3500.0f);
  PlayerAt(-20000.0f, -30000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x20f"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x210 without the partner: the ride back boards and rolls the platform to its far stop,
// carrying the player; the frame keeps status flag 85 by his height.
TEST_F(Stage2Rooms20a, Room210RidesItsPlatformBack) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x210, 0x211, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x210));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(33)->position.z, 30000.0f);
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 1", 200));
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 2", 900));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  const float z = SetObjGet(33)->position.z;
  EXPECT_LE(z, -32012.0f);
  EXPECT_FLOAT_EQ(SetObjGet(32)->position.z, z);
  EXPECT_LT(g_PlayerUnit->position.z, -17270.0f - 30000.0f) << "carried with the platform";
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x210"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Room 0x211 without the game variant: socket 0 filled from the start, item 111 chosen raises the
// barrier and opens lock 61; entered again the barrier stays hidden.
TEST_F(Stage2Rooms20a, Room211RaisesItsBarrierByTheSecondItem) {
  StartNewGame();
  golden_.Start();
  Variant(false);
  testing::internal::CaptureStderr();
  Enter(0x211, 0x210, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x211));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NE(State(0x211)->flags & Flag(0), 0u);
  g_ItemInventory.used = 111;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 5));
  ASSERT_TRUE(RunUntil([] { return RoomDoorUnlockIs(61) && g_EvtTasks.eventLock == 0; }, 600));
  EXPECT_EQ(SetObjGet(27)->flags & UNIT_DATA_BOUND, 0u);

  Enter(0x210, 0x211, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x211, 0x210, 0, 0.0f, 0.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(SetObjGet(27)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x211"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_20a_game_test
