// Rooms 0x222, 0x223 and 0x22b in the real game loop, on room files and placement lists the suite
// writes, each entered through the real room change. r222: the intro, the six weak points from the
// core data, the first enemy's fall by a worn weak point, the wake of area 6, the second's fall by its
// weak point and the third's below the water, and two reinforcements. r223: the lever's first stage,
// the lock, the second stage, a shot of a kind that does nothing and the explosive shot that blasts the
// wall once, and the charge used and shot that blasts once. r22b: its scene and chapter end once, and nothing on a later entry. Each case keeps a
// golden table.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/golden_trace.h"
#include "room/st2/r22x_m_game_files.h"
#include "room/st2/st2_fixture.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_222_game_files.h"

namespace room_st2_stage2_rooms_222_game_test {

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage2_222::R222GameFile;
using room_test::stage2_222::R222List4;
using room_test::stage2_222::R222List5;

class Stage2Rooms222 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r221", room_test::BlocksFile(4, {})},
                  {"st2/r222", R222GameFile()},
                  {"st2/r223", room_test::R223GameFile()},
                  {"st2/r22b", room_test::BlocksFile(4, {})}},
                 CoreWithProps());
    tree_->File("etc/embrek04.esl", scenario_test::Text(R222List4()));
    tree_->File("etc/embrek05.esl", scenario_test::Text(R222List5()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    FlagArrayClear(0);
    room_test::St2Game::TearDown();
  }
  static std::vector<EnemyBase*> Props() { return LiveProps(); }
  // The prop nearest to a point.
  static EnemyBase* PropAt(const Vec4& at) {
    EnemyBase* best = nullptr;
    float d = std::numeric_limits<float>::max();
    for (EnemyBase* p : Props()) {
      const float dx = p->position.x - at.x, dy = p->position.y - at.y, dz = p->position.z - at.z;
      if (dx * dx + dy * dy + dz * dz < d) d = dx * dx + dy * dy + dz * dz, best = p;
    }
    return best;
  }
  // A hit of a kind on the prop at a point, a frame at a time, until a line is traced (at most n).
  static bool HitUntil(const Vec4& at, uint8_t kind, const std::string& line, int n) {
    for (int i = 0; i < n && !Traced(line); ++i) {
      if (EnemyBase* p = PropAt(at)) {
        AnimPropOf(p)->event = 1;
        p->hitRecord.kind = kind;
      }
      if (Frame() != 0) return false;
    }
    return Traced(line);
  }
  static bool Unlocked(int n) {
    return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n);
  }
  // The first answer of a question taken by the cross button.
  static void Answer(DwrPadScript* pad) {
    pad->Clear();
    for (int k = 0; k < 8; ++k) pad->Add(10, 0), pad->Add(1, DWR_PAD_BUTTON_CROSS);
    pad->Add(1, 0);
    DwrPadScriptInstall(pad);
  }
  room_test::GoldenTrace golden_;
};

TEST_F(Stage2Rooms222, Room222sThreeEnemiesFallByWeakPointAndWaterAndTwoReinforcementsCome) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x222, 0x221, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x222));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 4", 5)) << "the intro";
  ASSERT_TRUE(Unlocked(900));
  EXPECT_EQ(Props().size(), 2u + 2u + 2u) << "two weak points an enemy";
  ASSERT_NE(EmFindBySetNo(22), nullptr);

  // Reinforcements on: the wake cut, then two of entries 25 and 26, 211 frames apart; a weak point of
  // the first enemy worn down makes it fall.
  FlagArraySet(0);
  ASSERT_TRUE(FramesUntilTraced("Reinforce 26", 400));
  ASSERT_TRUE(Unlocked(300));
  const Vec4 weak23 = SetObjGet(23)->position;
  ASSERT_TRUE(HitUntil(weak23, 1, "Fall 0", 400));
  EXPECT_TRUE(FramesUntilTraced("RoomFlagSet 0", 3));
  ASSERT_TRUE(Unlocked(900));
  EXPECT_FLOAT_EQ(SetObjGet(46)->position.y, 0.0f) << "set object 46 back up";
  EXPECT_EQ(Props().size(), 4u);

  // Area 6 wakes entries 20 and 21; the second falls by weak point 13, the third below the water.
  g_PlayerUnit->position = Vec4{0.0f, kFloor, -20000.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 5", 30));
  ASSERT_TRUE(Unlocked(600));
  g_PlayerUnit->position = Vec4{-60000.0f, kFloor, 60000.0f, 1.0f};
  ASSERT_TRUE(HitUntil(SetObjGet(13)->position, 1, "Fall 1", 400));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 3));
  ASSERT_TRUE(RunUntil([] { return AreaIsEnabled(9) != 0; }, 600)) << "the first bridge risen";
  ASSERT_TRUE(Unlocked(300));
  EnemyBase* third = EmFindBySetNo(21);
  ASSERT_NE(third, nullptr);
  third->position.y = -12000.0f;
  ASSERT_TRUE(FramesUntilTraced("Fall 2", 5));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 3));
  ASSERT_TRUE(Unlocked(600));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(CountPrefix("Fall "), 3);
  EXPECT_EQ(CountPrefix("Reinforce"), 2);
  EXPECT_NE(AreaIsEnabled(9), 0);
  EXPECT_NE(AreaIsEnabled(10), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x222"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

TEST_F(Stage2Rooms222, Room223sLiftRunsBothStagesAndTheExplosiveShotBlastsTheWallOnce) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x223, 0x222, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x223));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(Props().size(), 1u) << "the charge's prop";
  EXPECT_EQ(CountPrefix("SetObjCreate"), 2) << "the lift and the charge";
  DwrPadScript pad;

  // The lever: the first stage.
  g_PlayerUnit->position = Vec4{20000.0f, kFloor, 0.0f, 1.0f};
  Answer(&pad);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 7", 300));
  g_PlayerUnit->position = Vec4{-60000.0f, kFloor, 60000.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("Bind 18 209", 900));
  ASSERT_TRUE(Unlocked(300));
  DwrPadScriptInstall(nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(91)->position.y, 2050.0f);

  // The lock, then the lever again: the second stage.
  g_PlayerUnit->position = Vec4{-20000.0f, kFloor, 0.0f, 1.0f};
  Answer(&pad);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 8", 300));
  g_PlayerUnit->position = Vec4{-60000.0f, kFloor, 60000.0f, 1.0f};
  ASSERT_TRUE(Unlocked(300));
  DwrPadScriptInstall(nullptr);
  g_PlayerUnit->position = Vec4{20000.0f, kFloor, 0.0f, 1.0f};
  Answer(&pad);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 9", 300));
  g_PlayerUnit->position = Vec4{-60000.0f, kFloor, 60000.0f, 1.0f};
  ASSERT_TRUE(Unlocked(900));
  DwrPadScriptInstall(nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(91)->position.y, -350.0f);
  EXPECT_FLOAT_EQ(SetObjGet(22)->position.y, 715.0f);

  // A shot of kind 5 does nothing; kind 13 blasts the wall, once.
  const Vec4 prop{125.0f, 450.0f, -32060.0f, 1.0f};
  EXPECT_FALSE(HitUntil(prop, 5, "RoomFlagSet 10", 3));
  EXPECT_TRUE(Traced("ChargeHit 5"));
  ASSERT_TRUE(HitUntil(prop, 13, "RoomFlagSet 10", 3));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(CountPrefix("EmShotPortGet().WepShoot"), 1);
  EXPECT_NE(FlagArrayTest(0), 0u);
  EXPECT_TRUE(Props().empty()) << "the prop released";
  EXPECT_EQ(AreaIsEnabled(17), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x223"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

// The charge used from the item screen is on its 150-frame timer when a shot of kind 18 at its prop
// sets it off first: one blast, and the timer's end finds it done.
TEST_F(Stage2Rooms222, Room223sChargeUsedAndShotBlastsOnce) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x223, 0x222, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x223));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  g_ItemInventory.used = 141;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 10", 5)) << "the charge placed";
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(AreaIsEnabled(17), 0) << "the timer runs";
  EXPECT_FALSE(TracedPrefix("EmShotPortGet().WepShoot"));
  const Vec4 prop{125.0f, 450.0f, -32060.0f, 1.0f};
  ASSERT_TRUE(HitUntil(prop, 18, "EmShotPortGet().WepShoot", 3));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(CountPrefix("EmShotPortGet().WepShoot"), 1);
  EXPECT_EQ(SetObjGet(29)->flags & UNIT_DATA_BOUND, 0u) << "the wall gone";
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x223"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

TEST_F(Stage2Rooms222, Room22bPlaysItsSceneAndEndsChapter10OnceAndNothingOnALaterEntry) {
  StartNewGame();
  golden_.Start();
  Enter(0x22b, 0x221, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x22b));
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd", 300));
  EXPECT_NE(Flags(0x22b) & Flag(0), 0u);
  for (int i = 0; i < 60; ++i) NullGame::Frame();

  room_test::Trace().clear();
  Enter(0x22b, 0x221, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x22b));
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("EvtLoad event/evd/r22bs00.evd"));
  EXPECT_FALSE(TracedPrefix("SceChapterEnd"));
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_222_game_test
