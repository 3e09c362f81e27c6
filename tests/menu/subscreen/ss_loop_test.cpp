// The pause menu in the real game loop on the null platform: the game boots on a data folder built
// here (the common and case data of the sub-screens), a new game reaches its first room, the case
// button opens the case screen over a frozen world while an event task runs on, a piece is lifted,
// moved and put down by the keys, the close button ends the visit, and the world is as it was; the
// arrangement, the map word and the communicator block then go through a save slot unchanged. A room
// script's communicator call opens the communicator screen, which the skip button ends; the
// merchant's request opens the shop, which the cancel button leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "null_game.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_pzzl.h"
#include "prog/menu/subscreen/ss_shop.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_term.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/card/save_slot.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_first_person.h"
#include "prog/world/camera/cam_view.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "scenario/scenario_fixtures.h"

namespace menu_subscreen_ss_loop_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A pack of `count` slots with 16 bytes in each listed one.
std::string Pack(uint32_t count, const std::vector<uint32_t>& present) {
  std::vector<Bytes> slots(count);
  for (uint32_t s : present) slots[s] = Bytes(16, static_cast<uint8_t>(s));
  return scenario_test::Text(scenario_test::DataPack(slots));
}

int g_frameChecks = 0;
void CountChecks(const char* step) {
  if (std::strcmp(step, "SsFrameCheck") == 0) ++g_frameChecks;
}
int g_eventFrames = 0;
void EventCounter(uint32_t) {
  for (;;) {
    ++g_eventFrames;
    EvtWait(1);
  }
}

// A room script's call 23 (the one that fades instead of showing the device), then its end.
void CommCallScript(uint32_t) {
  SsCommCall(23, 1, 0.0f, 0.0f, 0.0f, 0.0f);
  EvtTaskEnd();
}

class SubScreensInTheGame : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    tree_->File("SS/eng/ss_cmmn.dat", Pack(20, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17}));
    tree_->File("SS/eng/ss_pzzl.dat", Pack(411, {403, 404, 405, 409, 410}));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    GameTraceSet(nullptr);
    NullGame::TearDown();
  }

  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
  // A new game in its first room, with no visit running and the room's entry delay over.
  static void StartInRoom() {
    StartNewGame();
    ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 600));
    ASSERT_TRUE(RunUntil([] { return g_SsContext.openDelay <= 0; }, 120));
  }
  static std::vector<uint8_t> Items() {
    std::vector<uint8_t> b(ITEM_SAVE_SIZE);
    ItemSave(b.data());
    return b;
  }

};

TEST_F(SubScreensInTheGame, TheCaseButtonOpensTheCaseOverAFrozenWorldAndClosingGivesItBack) {
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  ASSERT_TRUE(g_SsContext.commonData && g_SsContext.caseData);  // the game start read both
  ItemInventoryClear();
  ASSERT_TRUE(CaseAutoPlace(uint16_t{35}, 1u, g_ItemInventory.caseSize));
  ItemEntry* gun = ItemFind(35);
  ASSERT_NE(gun, nullptr);
  const uint8_t x0 = gun->x, y0 = gun->y;
  ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 600));
  ASSERT_TRUE(RunUntil([] { return g_SsContext.openDelay <= 0; }, 120));  // the room's entry delay
  ASSERT_TRUE(InRoom());
  ASSERT_TRUE(StatFlagTest(SS_STAT_MAY_OPEN));

  const uint32_t gameFlags = sw.room.gameFlags, stopFlags = sw.stopFlags;
  const int32_t renderMode = RenderModeCurrent;
  Mtx44 player{};
  ASSERT_NE(g_PlayerUnit, nullptr);
  player = g_PlayerUnit->world;
  EvtTaskStart(12, EventCounter, 0, 0, 5, 0);
  GameTraceSet(CountChecks);

  host::NullSetKey(kScanI, true);  // the case button
  Frame();
  host::NullSetKey(kScanI, false);
  ASSERT_EQ(TaskGetEntry(SS_VISIT_TASK_LEVEL), SsSessionTask);
  EXPECT_TRUE(StatFlagTest(SS_STAT_REQUEST_PENDING));
  EXPECT_FALSE(StatFlagTest(SS_STAT_MAY_OPEN));
  Frame();
  EXPECT_EQ(FadeSlotGet(0)->total, 3u);  // the fade to black before the world stands still
  CamBlock camera;
  std::memcpy(&camera, &sw.camera, sizeof camera);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 60));
  EXPECT_TRUE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_TRUE(StatFlagTest(SS_STAT_MENU_OPEN));
  EXPECT_TRUE(StatFlagTest(SS_STAT_WORLD_HELD));
  EXPECT_FALSE(StatFlagTest(SS_STAT_NO_VISIT));

  // The world stands still: no room frame, while the event task runs on.
  const int checks = g_frameChecks, events = g_eventFrames;
  CaseBoard* board = g_SsContext.board;
  ASSERT_NE(CaseGridPieceAtCursor(board->grid), nullptr);
  Press(kScanF);  // lift
  ASSERT_NE(board->held, nullptr);
  Press(kScanD);  // one cell right
  Press(kScanF);  // put down
  EXPECT_EQ(board->held, nullptr);
  EXPECT_EQ(gun->x, x0 + 2);
  EXPECT_EQ(gun->y, y0);
  EXPECT_EQ(g_frameChecks, checks);
  EXPECT_EQ(g_eventFrames, events);  // the request's game flags hold the event tasks too

  Press(kScanI);  // close
  ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 120));
  EXPECT_EQ(std::memcmp(&sw.camera, &camera, sizeof camera), 0);
  EXPECT_EQ(sw.stopFlags, stopFlags);
  EXPECT_EQ(sw.room.gameFlags, gameFlags);
  EXPECT_EQ(RenderModeCurrent, renderMode);
  EXPECT_EQ(std::memcmp(&g_PlayerUnit->world, &player, sizeof player), 0);
  EXPECT_FALSE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_TRUE(StatFlagTest(SS_STAT_MAY_OPEN));
  EXPECT_TRUE(StatFlagTest(SS_STAT_NO_VISIT));
  EXPECT_FALSE(StatFlagTest(SS_STAT_MENU_OPEN));
  EXPECT_FALSE(StatFlagTest(SS_STAT_WORLD_HELD));
  EXPECT_FALSE(StatFlagTest(SS_STAT_REQUEST_PENDING));
  EXPECT_EQ(gun->x, x0 + 2);  // the arrangement stays
  Frame();
  EXPECT_GT(g_frameChecks, checks);  // the room runs again

  // The arrangement, the map word and the communicator block through a save slot.
  g_SsContext.mapWord = 0x5;
  SsCommMarkHeard(7);
  SsCommSetLast(7);
  const std::vector<uint8_t> items = Items();
  uint8_t comm[SS_COMM_BLOCK_SIZE];
  std::memcpy(comm, sw.game.subScreenWords, sizeof comm);
  static SaveSlot slot;
  ASSERT_TRUE(SaveSlotWrite(&slot, 5));
  ItemInventoryClear();
  g_SsContext.mapWord = 0;
  SsCommBlockClear();
  ASSERT_TRUE(SaveSlotRestore(&slot));
  ASSERT_TRUE(GameSnapshotLoad(g_GameSnapshot));
  EXPECT_EQ(Items(), items);
  EXPECT_EQ(g_SsContext.mapWord, 0x5u);
  EXPECT_EQ(std::memcmp(sw.game.subScreenWords, comm, sizeof comm), 0);
  EXPECT_TRUE(SsCommHeard(7));
  EXPECT_EQ(SsCommLastCall(), 7u);
  EvtTaskKillLevel(12);
}

TEST_F(SubScreensInTheGame, AnEventModeVisitLetsTheEventTasksRunWhileTheRoomStandsStill) {
  ASSERT_NO_FATAL_FAILURE(StartInRoom());
  EvtTaskStart(12, EventCounter, 0, 0, 5, 0);
  GameTraceSet(CountChecks);
  ASSERT_TRUE(SsRequest(SS_REQUEST_PAUSE, SS_MODE_EVENT));
  EXPECT_FALSE(SsRequest(SS_REQUEST_MAP, 0));  // one request at a time
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 60));
  const int checks = g_frameChecks, events = g_eventFrames;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(g_frameChecks, checks);
  EXPECT_GE(g_eventFrames, events + 5);
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 120));
  EXPECT_EQ(SceEventLockDepth(), 0);  // the visit end released the requester's lock
  EvtTaskKillLevel(12);
}

// A look view that a room started (status flags 21 and 16) is taken down for the visit, its overlay
// record and data kept, and started again at the visit's end with the visit's eye, target and turn
// limits. An event-mode visit ends with the play lock's release, which gives the camera back to the
// areas after the restart and must not take the restarted view down.
TEST_F(SubScreensInTheGame, AVisitTakesTheAreaCamerasLookViewDownAndStartsItAgainAtItsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartInRoom());
  static const uint8_t record[4] = {};  // its texture pack comes without its length: not registered
  const void* data = nullptr;            // no overlay layout
  const Vec4 eye{100.0f, 1500.0f, -2000.0f, 1.0f}, target{0.0f, 1000.0f, 0.0f, 1.0f};
  for (const int mode : {0, int{SS_MODE_EVENT}}) {
    SCOPED_TRACE(mode);
    CamStartOverlayView(&eye, &target, record, data);
    ASSERT_TRUE(StatFlagTest(SS_STAT_AREA_CAMERA));
    Frame();

    ASSERT_TRUE(SsRequest(SS_REQUEST_PAUSE, mode));
    ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 60));
    EXPECT_EQ(g_SsContext.areaCamera, 1);
    EXPECT_EQ(dynamic_cast<const CamOverlayMover*>(g_CamController.mover), nullptr);
    EXPECT_EQ(g_SsContext.areaCameraValues[0], record);
    EXPECT_EQ(g_SsContext.areaCameraValues[1], data);
    EXPECT_FALSE(StatFlagTest(SS_STAT_AREA_CAMERA));  // given back to the area cameras for the visit
    Press(kScanI);
    ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 120));

    EXPECT_TRUE(StatFlagTest(SS_STAT_AREA_CAMERA));
    EXPECT_TRUE(StatFlagTest(CAM_STAT_PLAYER_VIEW));
    const auto* view = dynamic_cast<const CamOverlayMover*>(g_CamController.mover);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->overlayRecord, record);
    EXPECT_EQ(view->overlayData, data);
    EXPECT_FLOAT_EQ(view->block.eye.x, -38027.0f);
    EXPECT_FLOAT_EQ(view->block.target.z, 2113.0f);
    EXPECT_FLOAT_EQ(view->pitchLower, -0.05992f);
    EXPECT_FLOAT_EQ(view->pitchUpper, 0.2645f);
    EXPECT_FLOAT_EQ(view->yawLower, -0.2532f);
    EXPECT_FLOAT_EQ(view->yawUpper, 0.14943f);
    if (mode == 0) {
      EXPECT_EQ(g_CamController.mode, CAM_MODE_LOOK_VIEW);  // the release hands event visits to the areas
    }
    CamReturnToAreaClear();
  }
}

TEST_F(SubScreensInTheGame, ARoomScriptsCallOpensTheCommunicatorOverTheFrozenWorldAndSkipEndsIt) {
  ASSERT_NO_FATAL_FAILURE(StartInRoom());
  SystemWork& sw = *g_SystemWork;
  // The communicator's files: "ss_term.dat", the stage's operator package with call 23's timeline
  // (a subtitle for 200 frames, then the end entry at frame 200) and bank, the call's conversation file.
  tree_->File("SS/eng/ss_term.dat", Pack(16, {3, 4, 7, 8, 12, 13}));
  std::vector<Bytes> op(32, Bytes(16, 0));
  Bytes& timeline = op[SsCommTimelineSlot(23)];
  timeline = Bytes(32, 0);
  timeline[12] = 200;  // start 0, message 0, 200 frames
  timeline[20] = 200;  // start 200, message and duration -1
  std::fill(timeline.begin() + 24, timeline.end(), uint8_t{0xFF});
  tree_->File("op/op" + std::string(sw.game.currentRoom >> 8 < 10 ? "0" : "") + std::to_string(sw.game.currentRoom >> 8) + ".dat",
              scenario_test::Text(scenario_test::DataPack(op)));
  tree_->File(std::string("SS/cmn/ss_oc") + SsCommCallCode(23) + ".dat", Pack(4, {0, 1, 2, 3}));
  const uint32_t gameFlags = sw.room.gameFlags;
  g_SsContext.status = 0;

  EventTaskSlot* script = EvtTaskStart(12, CommCallScript, 0, 0, 5, 0);
  ASSERT_NE(script, nullptr);
  const int level = EvtSlotLevel(script);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsCommFiles.talk != nullptr; }, 300));
  EXPECT_EQ(g_SsContext.request, SS_REQUEST_COMM);
  EXPECT_NE(g_SsCommFiles.term, nullptr);
  EXPECT_NE(g_SsCommFiles.op, nullptr);
  EXPECT_TRUE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_TRUE(SsCommHeard(23));
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_TRUE(g_SsContext.running);  // the conversation's 200 frames still run

  host::NullSetKey(kScanEscape, true);  // the skip button
  Frame();
  host::NullSetKey(kScanEscape, false);
  ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 120));
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_COMM);
  EXPECT_FALSE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_TRUE(g_SsContext.caseData);  // read again over the communicator's work
  ASSERT_TRUE(RunUntil([level] { return TaskGetState(level) == TASK_STATE_FREE; }, 120));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(sw.room.gameFlags, gameFlags);
  EXPECT_TRUE(StatFlagTest(SS_STAT_MAY_OPEN));
}

TEST_F(SubScreensInTheGame, TheMerchantsRequestOpensTheShopOverTheFrozenWorldAndCancelLeavesIt) {
  ASSERT_NO_FATAL_FAILURE(StartInRoom());
  SystemWork& sw = *g_SystemWork;
  tree_->File("SS/eng/ss_shop.dat", Pack(9, {3, 4, 5, 6, 7, 8}));
  StatFlagSet(77);  // greeted in this room: the menu at once
  const uint32_t gameFlags = sw.room.gameFlags, stopFlags = sw.stopFlags;
  const uint32_t money = sw.game.money;

  ASSERT_TRUE(SsRequest(SS_REQUEST_SHOP, 0));  // as the merchant asks
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.shopWork != nullptr; }, 120));
  EXPECT_TRUE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_TRUE(StatFlagTest(SS_STAT_WORLD_HELD));
  for (int i = 0; i < 10; ++i) Frame();

  host::NullSetKey(kScanRightControl, true);  // cancel at the top: the shop ends
  Frame();
  host::NullSetKey(kScanRightControl, false);
  ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 120));
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_SHOP);
  EXPECT_FALSE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_EQ(sw.room.gameFlags, gameFlags);
  EXPECT_EQ(sw.stopFlags, stopFlags);
  EXPECT_EQ(sw.game.money, money);
  EXPECT_TRUE(StatFlagTest(SS_STAT_MAY_OPEN));
  EXPECT_FALSE(StatFlagTest(SS_STAT_REQUEST_PENDING));
}

}  // namespace

}  // namespace menu_subscreen_ss_loop_test
