// The sub-screens on the demo data: the case screen of a new game shows the pieces of the items it
// holds, each with its model, and names the item under the cursor from the case data's names; case
// data without names are named in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_data/demo_game.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_bank.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/world/objects/model_object.h"
#include "dwr/files/dwr_stream.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"
#include "prog/runtime/reader/data_pack.h"
#include "scenario/data_packs.h"

namespace demo_data_demo_subscreens_test {

namespace {

class DemoSubScreens : public DemoGameOnData {
 protected:
  void SetUp() override {
    StartNewGame();
    for (int i = 0; i < 30; ++i) Frame();
  }
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
};

// I opens the case: a piece for the handgun, its rounds and the spray, each drawn by its model, with
// their counts, and the caption under the cursor (on the handgun at the case's first cell) names it; I closes it again.
TEST_F(DemoSubScreens, TheCaseShowsTheNewGamesItemsAndNamesTheOneUnderTheCursor) {
  testing::internal::CaptureStderr();
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 200));
  for (int i = 0; i < 30; ++i) Frame();
  const CaseBoard* b = g_SsContext.board;
  ASSERT_NE(b, nullptr);
  std::vector<uint16_t> shown;
  for (uint32_t i = 0; i < b->pieceCount; ++i) {
    const CasePiece& p = b->pieces[i];
    if (!(p.flags & CASE_PIECE_IN_USE) || !p.entry) continue;
    const auto* m = static_cast<const ModelObject*>(p.model);
    EXPECT_TRUE(m && m->dataList) << "item " << p.entry->id << " has no model";
    shown.push_back(p.entry->id);
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<uint16_t>{4, 5, 35}));
  // The screen's layouts have their room: two count labels (the handgun's ten rounds and the twenty
  // of its ammunition; the single spray has none) with two digits each.
  int labels = 0;
  for (int set = 64; set < 126; ++set)
    if (LayoutMgrShown(MENU_LAYOUT_PANEL, set, 0)) {
      ++labels;
      EXPECT_TRUE(LayoutMgrShown(MENU_LAYOUT_PANEL, set, 1) && LayoutMgrShown(MENU_LAYOUT_PANEL, set, 2));
      EXPECT_FALSE(LayoutMgrShown(MENU_LAYOUT_PANEL, set, 3));
    }
  EXPECT_EQ(labels, 2);
  const MesWindow* caption = MesWindowGet(0);
  ASSERT_TRUE(MesRunFlags(0) & MES_RUN_RUNNING);
  const MesCursor handgun = MesBankMessage(35, MES_BANK_ITEMS);
  ASSERT_TRUE(handgun.Valid());
  EXPECT_EQ(caption->messageStart.base, handgun.base);
  EXPECT_EQ(caption->messageStart.at, handgun.at);
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return !g_SsContext.running && g_SsContext.request == 0; }, 300));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Up from the case's top row goes to the menu bar, whose first entry is the item page: the case closes
// (its place and lid play back to their ends) and gives way to it, and the pause button closes the
// pause menu from there.
TEST_F(DemoSubScreens, TheCaseGivesWayToTheItemPageWhichTheButtonCloses) {
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 200));
  for (int i = 0; i < 20; ++i) Frame();
  Press(kScanW);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.board == nullptr; }, 120)) << "the case never closed";
  for (int i = 0; i < 30; ++i) Frame();
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return !g_SsContext.running && g_SsContext.request == 0; }, 300));
}

// The menu bar's files entry (the fourth): the file screen takes its texts as bank 0 from the common
// data's text slot, as the communicator and the shop do, and names the new game's two documents from
// the item names: no line says a message is missing.
TEST_F(DemoSubScreens, TheFilesPageFindsItsCaptionsAndTheDocumentsNames) {
  testing::internal::CaptureStderr();
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 200));
  for (int i = 0; i < 20; ++i) Frame();
  Press(kScanW);
  for (int i = 0; i < 3; ++i) Press(kScanD);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.fileWork != nullptr; }, 200)) << "the file screen never opened";
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_TRUE(MesBankMessage(3, MES_BANK_SYSTEM).Valid());
  EXPECT_TRUE(MesBankMessage(172, MES_BANK_ITEMS).Valid());
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return !g_SsContext.running && g_SsContext.request == 0; }, 300));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The case data without their names (slot 403 absent): the case says so in one line naming the file,
// and its caption stays shut rather than show another bank's text.
class DemoSubScreensWithoutNames : public DemoSubScreens {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    for (const demo::File& f : demo::All()) {
      std::vector<uint8_t> bytes = f.bytes;
      if (f.path == "SS/eng/ss_pzzl.dat") {
        std::vector<std::vector<uint8_t>> slots;
        for (uint32_t n = 0; n < DwrLoadLE32(bytes.data()); ++n) {
          uint32_t length = 0;
          const uint8_t* slot = DataPackSlotSized(bytes.data(), static_cast<uint32_t>(bytes.size()), n, &length);
          slots.emplace_back(slot && n != CASE_SLOT_NAMES ? std::vector<uint8_t>(slot, slot + length) : std::vector<uint8_t>{});
        }
        bytes = scenario_test::DataPack(slots);
      }
      tree_->File(f.path, std::string(bytes.begin(), bytes.end()));
    }
    host::MovieUseFfmpeg();
    NullGame::SetUpTestSuite();
  }
};

TEST_F(DemoSubScreensWithoutNames, TheCaseSaysItsDataHoldNoNamesAndShowsNoCaption) {
  testing::internal::CaptureStderr();
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return g_SsContext.running && g_SsContext.board; }, 200));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(MesRunFlags(0) & MES_RUN_RUNNING);
  Press(kScanI);
  ASSERT_TRUE(RunUntil([] { return !g_SsContext.running && g_SsContext.request == 0; }, 300));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "case screen: SS/eng/ss_pzzl.dat holds no item names (slot 403); the case names no item\n");
}

}  // namespace

}  // namespace demo_data_demo_subscreens_test
