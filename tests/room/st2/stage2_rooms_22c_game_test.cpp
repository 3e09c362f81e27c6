// Room 0x22c, the shooting range, in the real game loop on a room file, the range targets' package and
// the range data the suite writes: entered from room 0x211 through the real room change, its panels made
// as range targets; at the counter the pad answers course 1 and set 1, the course runs on a small table
// (two targets in front of the player, shot down), the results board closes on the pad, and the keeper
// takes the gear back. The run's trace table is compared with its golden one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "effect/eff_blocks.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "menu/menu_fixtures.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "room/golden_trace.h"
#include "room/st2/r22c_files.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_22c_game_files.h"

namespace room_st2_stage2_rooms_22c_game_test {

namespace {

using namespace room_test;
using room_test::stage2_22c::PopupLayout;
using room_test::stage2_22c::R22cGameFile;
using room_test::stage2_22c::RangeData;
using room_test::stage2_22c::KeeperPack;

// The course: two plain targets at frame 0 in front of the counter, up for 600 frames; the end at 300.
const std::vector<int32_t> kCourse = {2,   300, 0, R22C_KIND_PLAIN, -600, 300, 21500, R22C_STEP_RISE, R22C_STEP_WAIT,
                                      600, R22C_STEP_DROP, 0, R22C_KIND_PLAIN, 600, 300, 21500, R22C_STEP_RISE,
                                      R22C_STEP_WAIT, 600, R22C_STEP_DROP};

class R22cGame : public St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r211", BlocksFile(4, {})},
                  {"st2/r22c", R22cGameFile()}});
    const std::vector<uint32_t> models{6, 8, 10, 12, 14, 16, 18, 20}, textures{7, 9, 11, 13, 15, 17, 19, 21};
    tree_->File("em/em3e.dat", scenario_test::Text(em_test::TypePack({4, 5, -1, {}, {}, models, textures})
                                                         .Slot(3, efftest::EffBlock(efftest::Block{}))
                                                         .Build()));
    tree_->File("em/em3e.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    tree_->File("em/em18.dat", scenario_test::Text(KeeperPack()));
    tree_->File("em/em18.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    tree_->File("SS/eng/id22c.dat", scenario_test::Text(RangeData()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    R22cCourseTableBind(nullptr, 0);
    St2Game::TearDown();
  }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  static void Away() { PlayerAt(-60000.0f, 60000.0f); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Square pressed n times, `gap` frames apart.
  void Confirms(int n, int gap) {
    pad_.Clear();
    for (int i = 0; i < n; ++i) pad_.Add(1, DWR_PAD_BUTTON_SQUARE), pad_.Add(static_cast<uint32_t>(gap), 0);
    DwrPadScriptInstall(&pad_);
  }
  // The item screen the set's issue asks for, withdrawn before its visit.
  static bool ScreenWithdrawn() {
    if (!Traced("SsRequest")) return false;
    SsRequestEnd();
    return true;
  }
  static std::vector<EnemyBase*> Targets(int kind) {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* e = static_cast<EnemyBase*>(o);
      if (e->id == EM_RANGE_TARGET_ID && e->variant == kind && e->hp > 0) out.push_back(e);
    }
    return out;
  }
  DwrPadScript pad_;
  GoldenTrace golden_;
};

TEST_F(R22cGame, ACourseFromRoom211IsShotScoredAndClosedAndTheGearGoesBack) {
  StartNewGame();
  g_OptionWork->language = 1;
  R22cCourseTableBind(kCourse.data(), kCourse.size());
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x22c, 0x211, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x22c));
  ASSERT_TRUE(FramesUntilTraced("RangeTarget 12", 10)) << "the panels";
  EXPECT_TRUE(Traced("RangeTarget 13"));
  ASSERT_NE(g_r22c, nullptr);
  EXPECT_EQ(g_r22c->course, 2) << "the entrance's course";

  // The counter: course 1 and set 1 answered on the pad.
  Confirms(2, 20);
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(RunUntil([] { return ScreenWithdrawn(); }, 200)) << "asked and answered";
  Away();
  DwrPadScriptInstall(nullptr);
  EXPECT_EQ(g_r22c->course, 1);
  EXPECT_TRUE(FlagArrayTest(R22C_GLOBAL_GEAR));
  ASSERT_TRUE(RunUntil([] { return g_r22c->state == R22C_RUN; }, 200)) << "past the count-in";
  ASSERT_TRUE(RunUntil([] { return Targets(R22C_KIND_PLAIN).size() == 2; }, 30));
  for (EnemyBase* t : Targets(R22C_KIND_PLAIN))
    for (int shot = 0; shot < 5 && t->hp > 0; ++shot) {
      em_room::Shoot(t);
      Frames(5);
    }
  ASSERT_TRUE(RunUntil([] { return g_r22c->state == R22C_RESULTS; }, 600)) << "the course ends";
  EXPECT_GT(g_r22c->score, 0);
  EXPECT_EQ(g_r22c->targetsPresented, 2);

  // The board: closed on the pad after its first 90 frames.
  ASSERT_TRUE(RunUntil([] { return g_r22c->resultStep == 4; }, 200));
  Frames(95);
  Confirms(1, 5);
  ASSERT_TRUE(FramesUntilTraced("CourseEnd " + std::to_string(g_r22c->score), 200));
  DwrPadScriptInstall(nullptr);

  // The keeper: answer 1 takes the gear back.
  Confirms(1, 10);
  PlayerAt(-20000.0f, 0.0f);
  ASSERT_TRUE(RunUntil([] { return !FlagArrayTest(R22C_GLOBAL_GEAR); }, 300)) << "the gear back";
  Away();
  DwrPadScriptInstall(nullptr);
  Frames(20);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x22c"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

// The keeper killed on entrance course 3 (from room 0x220): room flag 2 only, the keeper's and the
// counter's areas off; entered later from room 0x211 he stands there again.
TEST_F(R22cGame, TheKeeperKilledStaysGoneForItsEntranceOnly) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x22c, 0x220, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x22c));
  Frames(15);
  auto* keeper = RoomUnit<EnemyBase>(g_r22c->keeper);
  ASSERT_NE(keeper, nullptr) << "the keeper placed";
  keeper->hp = 0;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 5));
  golden_.Sample();
  EXPECT_EQ(Flags(0x22c), 0x80000000u >> 2);
  EXPECT_EQ(AreaIsEnabled(1), 0);
  EXPECT_EQ(AreaIsEnabled(0), 0);
  Enter(0x211, 0x22c, 0, 0.0f, 0.0f);
  Enter(0x22c, 0x211, 0, -60000.0f, 60000.0f);
  Frames(15);
  EXPECT_NE(RoomUnit<EnemyBase>(g_r22c->keeper), nullptr) << "back for entrance course 2";
  EXPECT_EQ(AreaIsEnabled(1), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x22c"), std::string::npos) << err;
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_22c_game_test
