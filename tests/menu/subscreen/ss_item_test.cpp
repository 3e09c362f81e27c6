#include <gtest/gtest.h>

#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/subscreen/ss_cap.h"
#include "prog/menu/subscreen/ss_item.h"

namespace menu_subscreen_ss_item_test {

namespace {

using menu_test::Pack;
using menu_test::VisitTest;
constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
// A request that opens the item screen first with the full rules (not the items-only visit).
constexpr uint32_t kItemsFirst = SS_REQUEST_ITEMS | SS_REQUEST_PAUSE;

class ItemScreenTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    Put("SS/eng/ss_item.dat", Pack(8, {3, 5, 6}));
    Put("SS/eng/ss_cap.dat", Pack(8, {3, 5}));
  }
  void Open(uint32_t request) {
    StartVisit(request);
    ASSERT_TRUE(StepUntil([] { return g_SsContext.itemWork != nullptr; }));
  }
  SsItemWork* W() { return SsItemWorkGet(&g_SsContext); }
};

TEST_F(ItemScreenTest, TheListsStopAtTheirEndsAndAnEmptyListTakesNoCursor) {
  ItemAdd(11, 1);
  ItemAdd(13, 1);
  Open(kItemsFirst);
  EXPECT_EQ(W()->count[0], 2u);
  EXPECT_EQ(W()->count[1], 0u);
  EXPECT_TRUE(fakes_.host.Played(30));
  Step(0, PADW_MENU_LEFT);
  EXPECT_EQ(W()->cursor[0], 0);
  for (int i = 0; i < 3; ++i) Step(0, PADW_MENU_RIGHT);
  EXPECT_EQ(W()->cursor[0], 1);  // no wrap
  EXPECT_EQ(fakes_.layout.LastIn(0), 13);  // the description of the item under the cursor
  Step(0, PADW_MENU_DOWN);
  EXPECT_EQ(W()->active, 1);
  Step(0, PADW_MENU_RIGHT);
  EXPECT_EQ(W()->cursor[1], 0);
  EXPECT_TRUE(fakes_.layout.closed.count(0));  // an empty slot closes the description
  Step(0, PADW_MENU_UP);
  Step(0, PADW_MENU_UP);
  EXPECT_EQ(W()->active, SS_ITEM_TAB_BAR);
  Step(PADW_MENU_DOWN);
  EXPECT_EQ(W()->active, 0);
}

TEST_F(ItemScreenTest, AnItemsOnlyVisitNeverLeavesItsFirstList) {
  ItemAdd(11, 1);
  ItemAdd(88, 4);
  Open(SS_REQUEST_ITEMS);
  EXPECT_EQ(W()->count[1], 1u);
  Step(0, PADW_MENU_DOWN);
  EXPECT_EQ(W()->active, 0);
  Step(0, PADW_MENU_UP);
  EXPECT_EQ(W()->active, 0);
  Step(PADW_TAB_NEXT);  // no way to the case screen either
  EXPECT_NE(W(), nullptr);
}

TEST_F(ItemScreenTest, UsingAKeyItemClosesTheVisitAndARefusedUseKeepsIt) {
  ItemAdd(131, 1);
  ItemAdd(6, 1);
  Open(kItemsFirst);
  Step(PADW_CONFIRM);  // the menu of the key item
  EXPECT_TRUE(fakes_.host.Played(4));
  Step(PADW_CONFIRM);  // use: no usable bit
  EXPECT_EQ(fakes_.host.sounds.back(), 7);
  EXPECT_TRUE(ItemFind(131));
  ItemSetUsable(131);
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Played(8));
  ASSERT_TRUE(StepUntil([&] { return !Visiting(); }));
  EXPECT_EQ(g_ItemInventory.used, 131);
}

TEST_F(ItemScreenTest, CombiningTwoRecoveryItemsLeavesTheCursorOnTheResult) {
  ItemEntry* herb = nullptr;
  ItemAdd(94, 2);
  ItemAdd(95, 1);
  herb = ItemFind(94);
  Open(kItemsFirst);
  Step(0, PADW_MENU_DOWN);  // the valuables
  ASSERT_EQ(W()->count[1], 2u);
  Step(PADW_CONFIRM);      // the menu
  Step(0, PADW_MENU_DOWN);  // combine
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Played(9));
  Step(0, PADW_MENU_RIGHT);  // the gem
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Played(39));
  EXPECT_EQ(herb->count, 1);
  EXPECT_EQ(ItemCount(98), 1u);
  EXPECT_EQ(ItemEntryAt(W()->list[1][W()->cursor[1]])->id, 98);
}

TEST_F(ItemScreenTest, ExaminingItem162OpensTheCapsAndComesBackToTheSameCursor) {
  ItemAdd(11, 1);
  ItemAdd(88, 1);
  ItemAdd(162, 1);
  ItemAdd(161, 1);
  Open(kItemsFirst);
  Step(0, PADW_MENU_DOWN);
  Step(0, PADW_MENU_RIGHT);
  Step(0, PADW_MENU_LEFT);
  ASSERT_EQ(ItemEntryAt(W()->list[1][W()->cursor[1]])->id, 162);  // 162 sorts before the gem and 88
  Step(PADW_CONFIRM);   // the menu of list 1: examine first
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Played(26));
  ASSERT_TRUE(StepUntil([] { return g_SsContext.capWork != nullptr; }));
  EXPECT_EQ(g_SsContext.itemWork, nullptr);
  // None of the caps is owned: the grid shows only its cursor, and confirming opens nothing.
  Step();
  for (int e = 1; e <= SS_CAPS; ++e) EXPECT_FALSE(fakes_.layout.At(S, 20, e).shown) << e;
  fakes_.host.Clear();
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.sounds.empty());
  Step(PADW_CANCEL);
  EXPECT_TRUE(fakes_.host.Played(5));
  ASSERT_TRUE(StepUntil([] { return g_SsContext.itemWork != nullptr; }));
  EXPECT_EQ(W()->active, 1);
  EXPECT_EQ(ItemEntryAt(W()->list[1][W()->cursor[1]])->id, 162);
}

TEST_F(ItemScreenTest, TheCapsGridWrapsBothWays) {
  ItemAdd(221, 1);  // the second cap of the first row
  ItemAdd(162, 1);
  StartVisit(kItemsFirst);
  ASSERT_TRUE(StepUntil([] { return g_SsContext.itemWork != nullptr; }));
  SsCapCursor* cursor = nullptr;
  Step(0, PADW_MENU_DOWN);
  Step(PADW_CONFIRM);
  Step(PADW_CONFIRM);
  ASSERT_TRUE(StepUntil([&] { return (cursor = SsCapCursorGet(&g_SsContext)) != nullptr; }));
  Step();
  EXPECT_TRUE(fakes_.layout.At(S, 20, 2).shown);
  EXPECT_EQ(fakes_.layout.At(S, 20, 2).picture, 2);
  for (int k = 0; k < 5; ++k) Step(0, PADW_MENU_RIGHT);
  EXPECT_EQ(cursor->column, 5);
  Step(0, PADW_MENU_RIGHT);
  EXPECT_EQ(cursor->column, 0);  // the same row
  EXPECT_EQ(cursor->row, 0);
  for (int k = 0; k < 3; ++k) Step(0, PADW_MENU_UP);
  EXPECT_EQ(cursor->row, 3);
  Step(0, PADW_MENU_UP);
  EXPECT_EQ(cursor->row, 0);
  Step(0, PADW_MENU_RIGHT);
  fakes_.host.Clear();
  Step(PADW_CONFIRM);  // the owned cap: the model view
  EXPECT_TRUE(fakes_.host.Played(26));
  ASSERT_TRUE(StepUntil([&] { return fakes_.host.Logged("showcase begin 221 2"); }));
  Step(PADW_CAP_TUNE);
  EXPECT_TRUE(fakes_.host.Logged("music 1 201 2147483651"));
  Step(PADW_CANCEL);
  EXPECT_TRUE(fakes_.host.Logged("showcase end"));
  EXPECT_TRUE(fakes_.host.Logged("music stop 7"));
  EXPECT_TRUE(fakes_.host.Logged("light group off 127"));
}

TEST_F(ItemScreenTest, TheModelViewExaminesItemsAndFirearmsWithTheirLevels) {
  ItemEntry* gun = nullptr;
  ItemAdd(11, 1);
  gun = ItemFind(11);
  Open(kItemsFirst);
  Step(PADW_CONFIRM);
  Step(0, PADW_MENU_DOWN);
  Step(0, PADW_MENU_DOWN);  // examine
  Step(PADW_CONFIRM);
  // Items and caps both take the showcase's interactive examine view (mode 2), stepped every frame,
  // which turns and zooms by the held bits itself; those bits do not leave the view.
  ASSERT_TRUE(StepUntil([&] { return fakes_.host.Logged("showcase begin 11 2"); }));
  const int frames = fakes_.host.Count("showcase frame");
  for (int k = 0; k < 4; ++k) Step(0, 0, PADW_TAB_SWITCH);
  EXPECT_EQ(fakes_.host.Count("showcase frame"), frames + 4);
  EXPECT_FALSE(fakes_.host.Logged("showcase end"));
  EXPECT_EQ(fakes_.layout.LastIn(7), 11);
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Logged("showcase end"));
  (void)gun;
  // A firearm fitted with levels beyond its maxima shows its exclusive description.
  ItemEntry* pistol = ItemFind(33);
  if (!pistol) {
    ItemAdd(33, 1);
    pistol = ItemFind(33);
  }
  pistol->upgradeA = 0x06;  // firepower 7, above its maximum of 6
  EXPECT_EQ(SsViewMessage(pistol, 33), 256);
  pistol->upgradeA = 0x05;
  EXPECT_EQ(SsViewMessage(pistol, 33), 33);
  char bin[48], tpl[48], pmd[48];
  SsViewFileNames(17, bin, tpl, pmd, sizeof bin);
  EXPECT_STREQ(bin, "SS/item/idm011.bin");
  EXPECT_STREQ(pmd, "XFile\\Obj\\id\\idm072.pmd");
  SsViewFileNames(230, bin, tpl, pmd, sizeof bin);
  EXPECT_STREQ(tpl, "SS/item/cap11.tpl");
}

TEST_F(ItemScreenTest, ATooLargeScreenFileIsRefusedAndTheScreenStillCloses) {
  ItemAdd(11, 1);
  Put("SS/eng/ss_item.dat", menu_test::Bytes(kLoadCapacity + 16, 1));
  testing::internal::CaptureStderr();
  StartVisit(SS_REQUEST_ITEMS);
  ASSERT_TRUE(StepUntil([] { return g_SsContext.itemWork != nullptr; }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ss_item.dat: the file does not fit the destination"), std::string::npos) << err;
  EXPECT_EQ(g_SsContext.screenData, nullptr);
  Step(PADW_CANCEL);
  EXPECT_TRUE(StepUntil([&] { return !Visiting(); }));
}

}  // namespace

}  // namespace menu_subscreen_ss_item_test
