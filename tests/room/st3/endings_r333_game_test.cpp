// Room 0x333 in the real game loop, on room files the suite writes: entered from room 0x331 through the
// real room change under the stage countdown (r331's second scene sends the player on), the
// checkpoint, the arrival scene with the countdown kept running, item 136 chosen on the item screen,
// the ending scene, the results on the pad and the save question. Answered yes, the save screen writes
// slot 1, the soft reset reaches the title and the card read back holds the completion marks and the
// count; answered no, nothing is saved and the reset comes all the same. Each answer's rows of (frame,
// flag, event) match a golden table, with no fault line.
#include <gtest/gtest.h>

#include <string>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/hud/countdown.h"
#include "room/endings_game.h"
#include "room/room_game_files.h"
#include "room/st3/endings_r333_game_files.h"

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_333::kItemZ;
using room_test::stage3_333::kCheckpointX;
using room_test::stage3_333::kEndingX;
using room_test::stage3_333::kArrivalZ;
using room_test::stage3_333::R333GameFile;

constexpr char kSecondScene[] = "event/evd/r331s10.evd", kArrival[] = "event/evd/r333s00.evd",
               kEnding[] = "event/evd/r333s10.evd";

class R333EndingGame : public endings_test::EndingsGame {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutEndingFiles({{"st3/r331", room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)}, {}, {}, 4, {})},
                    {"st3/r333", R333GameFile()}});
    for (const char* scene : {kSecondScene, kArrival, kEnding})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    tree_->File("SS/eng/id333.dat", scenario_test::Text(endings_test::ScreenPack()));
    tree_->File("SS/eng/result.dat", scenario_test::Text(endings_test::ScreenPack()));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Unlocked(int n) { return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n); }

  // A new game on an empty card, from room 0x331 into 0x333 under the countdown, through to the save
  // question.
  void PlayToTheQuestion() {
    EmptyCard();
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    ItemAdd(136, 1);
    GameProgressFlagSet(54);
    St3CountdownStart(3000);
    St3CountdownResume();
    Enter(0x331, 0x332, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x333); }, 600)) << "the jump on to 0x333";
    golden_.Sample();
    EXPECT_TRUE(CountdownRunning());

    PlayerTo(kCheckpointX, 0.0f);
    ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 30)) << "the checkpoint";
    Away();
    PlayerTo(0.0f, kArrivalZ);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kArrival, 30));
    Away();
    ASSERT_TRUE(Unlocked(200));
    Frames(10);
    // The countdown runs on after the scene (the event lock's end shows the HUD it has, it does not
    // load the HUD again and clear the countdown).
    EXPECT_TRUE(CountdownRunning());
    EXPECT_GT(St3CountdownFrames(), 2500);
    EXPECT_LT(St3CountdownFrames(), 3000);

    PlayerTo(0.0f, kItemZ);
    ASSERT_TRUE(FramesUntilTraced("SsRequest", 30)) << "the item screen";
    Away();
    // The item screen closed on the pad (cancel), item 136 chosen on it.
    pad_.Clear();
    for (int k = 0; k < 20; ++k) pad_.Add(1, DWR_PAD_BUTTON_CROSS), pad_.Add(9, 0);
    DwrPadScriptInstall(&pad_);
    const bool closed = RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE && !StatFlagTest(SS_STAT_REQUEST_PENDING); }, 200);
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(closed) << "the item screen closes";
    g_ItemInventory.used = 136;
    ASSERT_TRUE(FramesUntilTraced("FlagArraySet 0", 30)) << "item 136 used";
    Away();
    Frames(100);

    PlayerTo(kEndingX, 0.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kEnding, 30));
    Away();
    ASSERT_TRUE(PressUntil("SceMessage 143", 3000)) << "the results on the pad";
    EXPECT_TRUE(Traced("MovieStart movie/r333s20.sfd"));
    EXPECT_TRUE(Traced("RoomEndingResults"));
    EXPECT_TRUE(Traced("RoomEndingPage 1")) << "the first completion's page";
    EXPECT_FALSE(CountdownRunning());
  }
};

TEST_F(R333EndingGame, Room333EndsTheGameAndSavesOnAYes) {
  PlayToTheQuestion();
  if (HasFatalFailure()) return;
  const endings_test::Saved saved = Finish(Close::kYes, __FILE__);
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved.count, 1);
  EXPECT_EQ(saved.room, 0x333);
  EXPECT_EQ(saved.optionBits & 0x80000000u, 0x80000000u) << "the first completion's mark";
  EXPECT_EQ(saved.optionBits & 0x900000u, 0x900000u);
  EXPECT_EQ(saved.progressBits & 0x5F000000u, 0x5F000000u) << "its six progress bits";
}

TEST_F(R333EndingGame, Room333EndsTheGameWithoutASaveOnANo) {
  PlayToTheQuestion();
  if (HasFatalFailure()) return;
  FinishWithoutASave(__FILE__);
}

}  // namespace
