// Stage 1's first chapters in the real game loop, on room files and a placement list the suite
// builds: each room entered through the real room change, its set-up run at its load and its scripts
// in the room frames, driven by putting the real player in its areas. Room 0x101: the entrance scene,
// the siege started by the first enemy near, its kills to the end, r101s30 and communicator call 2.
// Room 0x102: the part turned down by area 3. Room 0x103: the target hit, the platform up and turned
// down by area 10. Room 0x10b: r10bs00 on area 4, the fight on its trigger, the boss's end to r10bs20's
// prompt and the failure scene. Each left and entered again shows its end state and plays none of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "player/player_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_game_suite.h"
#include "room/st1/chapters_game_files.h"

namespace room_st1_chapters_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::R101GameFile;
using room_test::R102GameFile;
using room_test::R103GameFile;
using room_test::R104GameFile;
using room_test::R105GameFile;
using room_test::R106GameFile;
using room_test::R108GameFile;
using room_test::R109GameFile;
using room_test::R10aGameFile;
using room_test::R10cGameFile;
using room_test::R10bGameFile;
using room_test::R10fGameFile;
using room_test::ChaptersList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class Stage1Chapters : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    WriteRooms({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                {"st1/r101", R101GameFile()},
                {"st1/r102", R102GameFile()},
                {"st1/r103", R103GameFile()},
                {"st1/r104", R104GameFile()},
                {"st1/r105", R105GameFile()},
                {"st1/r106", R106GameFile()},
                {"st1/r108", R108GameFile()},
                {"st1/r109", R109GameFile()},
                {"st1/r10a", R10aGameFile()},
                {"st1/r10b", R10bGameFile()},
                {"st1/r10c", R10cGameFile()},
                {"st1/r10f", R10fGameFile()}});
    // The core package: the target's model and textures in slots 7 and 8.
    WriteCoreFiles();
    tree_->File("etc/embrek00.esl", scenario_test::Text(ChaptersList()));
    for (const char* scene : {"event/evd/r101s00.evd", "event/evd/r101s30.evd", "event/evd/r10bs00.evd",
                              "event/evd/r10bs10.evd", "event/evd/r10bs21.evd", "event/evd/r10bs22.evd"})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    // r10bs20: nine short cuts, then cut 9 with its prompt from frame 100, and a last short one.
    std::vector<scene_test::EvtCmd> cuts;
    for (int16_t c = 0; c < 9; ++c) cuts.push_back(scene_test::Cut(c, 2));
    cuts.push_back(scene_test::Cut(9, 140));
    cuts.push_back(scene_test::Cut(10, 2));
    tree_->File("event/evd/r10bs20.evd", scenario_test::Text(scene_test::EventFile("event/evd/r10bs20.evd", cuts)));
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
  // The room entered from room 0x100, the player put at (x, z).
  static void Enter(uint16_t room, float x, float z) {
    RoomGameSuite::Enter(room, 0x100, 0, x, z);
    ASSERT_EQ(g_SystemWork->game.currentRoom, room);
  }
  static std::vector<EnemyBase*> Common() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* e = static_cast<EnemyBase*>(o);
      if (e->id >= 0x10 && e->id <= 0x20) out.push_back(e);
    }
    return out;
  }
  // Room 0x10b entered, its fight started on the flag area, and its boss put down as its death leaves it.
  static void Room10bBossDown() {
    StartNewGame();
    Enter(0x10b, 40000.0f, 40000.0f);
    PlayerTo(0.0f, -20000.0f);
    ASSERT_TRUE(FramesUntilTraced("EmSpawnSetEntry 161", 300));
    EnemyBase* boss = EmFindBySetNo(161);
    ASSERT_NE(boss, nullptr);
    PlayerTo(40000.0f, 40000.0f);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
    boss->stateBits &= ~(1u << 5);
  }
};

TEST_F(Stage1Chapters, EachRoomSetsUpAtItsLoadAndRunsItsScripts) {
  StartNewGame();
  testing::internal::CaptureStderr();
  const struct {
    uint16_t room;
    const char* mark;
  } rows[] = {{0x101, "Start BarrageTask"}, {0x102, "Start R102AmbienceTask"}, {0x103, "Start RoomPlatformSetUpTask"},
              {0x104, "Start IntroTask"},
              {0x105, "Start RoomPlatformSetUpTask"},
              {0x106, "Start MachineTask"},
              {0x108, "Start BellTask"},
              {0x109, "HitObjCreate"},
              {0x10a, "EmCarriedPropCreate"},
              {0x10b, "Start MainTask"},
              {0x10c, "Start PendulumTask"},
              {0x10f, "Start FlagUnitsTask"}};  // no effect data here brings it: no waves
  for (const auto& r : rows) {
    SCOPED_TRACE(r.room);
    room_test::Trace().clear();
    Enter(r.room, 40000.0f, 40000.0f);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
    EXPECT_TRUE(Traced(r.mark));
    uint32_t size = 0;
    EXPECT_NE(RoomWorkCurrent(&size), nullptr);
    EXPECT_FALSE(Traced("RoomFault no work block"));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("no free task level"), std::string::npos) << err;
}

// Room 0x101: the entrance scene on area 7, the siege when the first placed enemy comes near, the
// fifteen defeated, the closing scene and the call; entered again, the room is quiet.
TEST_F(Stage1Chapters, Room101PlaysItsSiegeToTheEndThenStaysQuiet) {
  StartNewGame();
  GameProgressFlagSet(18);  // the first visit's call made
  Enter(0x101, 40000.0f, 40000.0f);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r101s00.evd", 30));
  EXPECT_TRUE(FramesUntilTraced("RoomFlagSet 5", 5));
  PlayerTo(0.0f, -19000.0f);  // among the placed fifteen; the first of them turns on the player
  ASSERT_EQ(Common().size(), 15u);
  static_cast<EmCommon*>(Common().front())->aiFlags |= EM_AI_HUNTING;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 6", 600)) << Common().size();
  EXPECT_TRUE(FramesUntilTraced("SiegeCounter 15", 30));
  for (EnemyBase* e : Common()) g_EnemyPool.Release(e);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 7", 30));
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r101s30.evd", 600));
  ASSERT_TRUE(FramesUntilTraced("SsCommCall", 600));
  EXPECT_NE(Flags(0x101) & Flag(10), 0u);

  room_test::Trace().clear();
  Enter(0x102, 40000.0f, 40000.0f);
  Enter(0x101, 40000.0f, 40000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("Start ClearAlert"));
  EXPECT_FALSE(Traced("Start BarrageTask"));
  EXPECT_FALSE(Traced("Start SiegeTask"));
  EXPECT_FALSE(Traced("Start Call2Task"));
  GameProgressFlagClear(18);
}

// Room 0x102: area 3 turns set object 37's part down; entered again it stands so at once.
TEST_F(Stage1Chapters, Room102TurnsItsPartDownOnceAndShowsItSoOnReentry) {
  StartNewGame();
  Enter(0x102, 40000.0f, 40000.0f);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(RunUntil([] { return (Flags(0x102) & Flag(0)) && !(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED); }, 200));
  EXPECT_NEAR(RoomModelPart(SetObjGet(37), 0)->rotation.z, -2.4609f, 1e-3f);
  room_test::Trace().clear();
  Enter(0x103, 40000.0f, 40000.0f);
  Enter(0x102, 40000.0f, 40000.0f);
  EXPECT_NEAR(RoomModelPart(SetObjGet(37), 0)->rotation.z, -2.4609f, 1e-3f);
  EXPECT_FALSE(Traced("SndSeRequest 6 3"));
}

// Room 0x103: the target prop hit (its event byte, as a shot sets it) sets progress flag 26 and swings
// the platform up; area 10 turns it down (37); entered again, only the turned-down state.
TEST_F(Stage1Chapters, Room103SwingsThePlatformUpOnTheHitAndTurnsItDown) {
  StartNewGame();
  for (uint32_t n : {26u, 27u, 37u}) GameProgressFlagClear(n);
  Enter(0x103, 40000.0f, 40000.0f);
  EnemyBase* target = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->id == 0x5D) target = static_cast<EnemyBase*>(o);
    return target != nullptr;
  }, 10));
  AnimPropOf(target)->event = 1;
  ASSERT_TRUE(FramesUntilTraced("ProgressFlagSet 26", 5));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(RoomModelPart(SetObjGet(83), 0)->rotation.x, 1.12f, 1e-3f);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("ProgressFlagSet 37", 30));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(RoomModelPart(SetObjGet(83), 0)->rotation.x, -1.83f, 1e-3f);

  room_test::Trace().clear();
  Enter(0x102, 40000.0f, 40000.0f);
  Enter(0x103, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(RoomModelPart(SetObjGet(83), 0)->rotation.x, -1.83f, 1e-3f);
  EXPECT_FALSE(Traced("Start TargetTask"));
  EXPECT_TRUE(Traced("Start PickupWatch"));
  for (uint32_t n : {26u, 27u, 37u}) GameProgressFlagClear(n);
}

// Room 0x10c: the drain asked in area 5 and answered with the cursor's first answer: the lever, the
// wheel trains and the drained basin (room flags 5, 6, 7), its collision swapped; entered again, the
// drained state at once and no water sounds.
TEST_F(Stage1Chapters, Room10cDrainsItsBasinOnTheAnswerAndStaysDrained) {
  StartNewGame();
  Enter(0x10c, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("WaterAlpha 255"));
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("CamSetById 20", 30));
  DwrPadScript pad;
  for (int k = 0; k < 8; ++k) pad.Add(10, 0), pad.Add(1, DWR_PAD_BUTTON_CROSS);
  pad.Add(1, 0);
  DwrPadScriptInstall(&pad);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 5", 300));
  DwrPadScriptInstall(nullptr);
  ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 3000));
  const auto at = [](const char* line) { return std::find(room_test::Trace().begin(), room_test::Trace().end(), line); };
  EXPECT_LT(at("RoomFlagSet 6"), at("RoomFlagSet 7"));
  EXPECT_TRUE(Traced("WaterAlpha 0"));
  EXPECT_EQ(Flags(0x10c) & (Flag(5) | Flag(6) | Flag(7)), Flag(5) | Flag(6) | Flag(7));
  EXPECT_NEAR(RoomModelPart(SetObjGet(12), 0)->rotation.z, -1.6f, 1e-4f);

  room_test::Trace().clear();
  Enter(0x10a, 40000.0f, 40000.0f);
  Enter(0x10c, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(RoomModelPart(SetObjGet(12), 0)->rotation.z, -1.6f, 1e-4f);
  EXPECT_TRUE(Traced("WaterAlpha 0"));
  EXPECT_FALSE(Traced("SndEmitterPlay"));
  EXPECT_FALSE(Traced("CamSetById 20"));
}

// Room 0x10f: the first ride boarded in area 7, the six groups' seating as the cars ahead pass frame
// 2000, the far end's area 9 leaving the car (room flags 0 and 5, the checkpoint); entered again, the
// cars start at their loop frames and area 9 waits for no first ride.
TEST_F(Stage1Chapters, Room10fRidesItsFirstCarAndSeatsTheGroupsAhead) {
  StartNewGame();
  Enter(0x10f, 40000.0f, 40000.0f);
  EXPECT_EQ(CountPrefix("ObjCreateHangingCabin"), 10);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("ObjCabinBoard", 300));
  EXPECT_FALSE(Traced("MesOpen"));
  for (int car : {7, 6, 5, 4, 3, 2})
    ASSERT_TRUE(FramesUntilTraced("Seat group on car " + std::to_string(car), 1200)) << car;
  PlayerTo(0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 0", 300));
  EXPECT_TRUE(FramesUntilTraced("GameSnapshotSave", 5));
  EXPECT_EQ(Flags(0x10f) & (Flag(0) | Flag(5)), Flag(0) | Flag(5));
  EXPECT_TRUE(Traced("ObjCabinStop"));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);

  room_test::Trace().clear();
  Enter(0x10c, 40000.0f, 40000.0f);
  Enter(0x10f, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(CountPrefix("ObjCreateHangingCabin"), 10);
  EXPECT_FALSE(Traced("EmSpawnSetEntry 50"));
}

// Room 0x10b: area 4 plays r10bs00 once (room flag 0) and brings the second escort; the fight's
// trigger plays r10bs10 and makes the boss; the boss down, r10bs20 asks its prompt at cut 9, and with
// no press counted the failure scene r10bs21 follows (held at its end) and the chapter is left open. Entered again, area 4 plays nothing and the first escort stands.
TEST_F(Stage1Chapters, Room10bPlaysItsArenaScenesAndTheBossEndToTheFailureScene) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x10b, 40000.0f, 40000.0f);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 162"));
  EXPECT_EQ(CountPrefix("EmSpawnFromEntry 0x27"), 5);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r10bs00.evd", 30));
  ASSERT_TRUE(FramesUntilTraced("EmSpawnSetEntry 163", 300));
  EXPECT_NE(Flags(0x10b) & Flag(0), 0u);
  ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 60));

  PlayerTo(0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EmSpawnSetEntry 161", 300)) << "the fight's start";
  EXPECT_TRUE(Traced("EvtPlay event/evd/r10bs10.evd"));
  EXPECT_TRUE(Traced("GameRankFloor"));
  EnemyBase* boss = EmFindBySetNo(161);
  ASSERT_NE(boss, nullptr);
  PlayerTo(40000.0f, 40000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("BgmStopEvent")) << "the boss stands";
  boss->stateBits &= ~(1u << 5);  // down, as its death leaves it
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r10bs20.evd", 30));
  EXPECT_TRUE(Traced("BgmRoomStop"));
  ASSERT_TRUE(FramesUntilTraced("EvtPromptStart 41", 300)) << "cut 9, frame 100";
  ASSERT_TRUE(FramesUntilTraced("InputResult 0", 300));
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r10bs21.evd", 5));
  ASSERT_TRUE(FramesUntilTraced("Failure scene over", 300)) << "the held failure scene returns to the watch";
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r10bs22.evd"));
  EXPECT_FALSE(Traced("SceChapterEnd"));

  room_test::Trace().clear();
  Enter(0x10a, 40000.0f, 40000.0f);
  Enter(0x10b, 40000.0f, 40000.0f);
  PlayerTo(0.0f, 20000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r10bs00.evd"));
  EXPECT_TRUE(Traced("EmSpawnSetEntry 162"));
  EXPECT_FALSE(Traced("EmSpawnSetEntry 163"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x10b"), std::string::npos) << err;
}

// Room 0x10b without r10bs20's file: the boss down, the prompt scene does not play, the result is 30
// and the chapter ends with r10bs22.
TEST_F(Stage1Chapters, Room10bsBossEndWithoutItsPromptSceneEndsTheChapter) {
  const std::string scene = tree_->Host("event/evd/r10bs20.evd");
  std::string kept;
  {
    std::ifstream in(scene, std::ios::binary);
    kept.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(kept.empty());
  std::remove(scene.c_str());
  ASSERT_NO_FATAL_FAILURE(Room10bBossDown());
  ASSERT_TRUE(FramesUntilTraced("InputResult 30", 300));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r10bs21.evd"));
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd", 300));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r10bs22.evd"));
  tree_->File("event/evd/r10bs20.evd", kept);
}

// Room 0x10b: the boss down, r10bs20's prompt pressed on the pad (the action button every other frame
// through the prompt's forty frames) counts 15 or more, and the chapter ends with r10bs22.
TEST_F(Stage1Chapters, Room10bsPromptPressedOnThePadEndsTheChapter) {
  ASSERT_NO_FATAL_FAILURE(Room10bBossDown());
  ASSERT_TRUE(FramesUntilTraced("EvtPromptStart 41", 300));
  DwrPadScript pad;
  for (int i = 0; i < 30; ++i) pad.Add(1, DWR_PAD_BUTTON_SQUARE), pad.Add(1, 0);
  DwrPadScriptInstall(&pad);
  const bool ended = FramesUntilTraced("EvtPlay event/evd/r10bs22.evd", 300);
  DwrPadScriptInstall(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r10bs21.evd"));
  EXPECT_TRUE(FramesUntilTraced("SceChapterEnd", 300));
}

}  // namespace

}  // namespace room_st1_chapters_game_test
