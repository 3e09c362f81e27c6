// The case screen driven by scripted pad words over the recording layout and host: leaving with and
// without loose items, a pickup cancelled and placed, the cursor past the grid's edges, the command
// kinds and the partner's refusals, the exchange for a larger case, and a pickup that fits nowhere.
#include <gtest/gtest.h>

#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/item/case_board.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/menu/subscreen/ss_pzzl.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace menu_subscreen_ss_case_test {

namespace {

using menu_test::Pack;
using menu_test::VisitTest;
constexpr int S = MENU_LAYOUT_SCREEN;
constexpr uint16_t kGun = 35, kRecovery = 8, kBlocking = 12, kWide = 71;

class CaseScreenTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    caseData_ = Pack(411, {403, 404, 405, 409, 410});
    g_SsContext.caseData = caseData_.data();
    g_SsContext.caseDataSize = static_cast<uint32_t>(caseData_.size());
  }
  void TearDown() override {
    g_PartnerUnit = nullptr;
    VisitTest::TearDown();
  }
  void Open(uint32_t request) {
    StartVisit(request);
    ASSERT_TRUE(StepUntil([] { return g_SsContext.board != nullptr; }));
  }
  // A frame with 64-bit newly pressed bits (the lift button is bit 38).
  void Press(uint64_t trg) {
    g_PadWork.TRG = trg;
    g_PadWork.REP = trg;
    Frame();
    g_PadWork.TRG = g_PadWork.REP = 0;
  }
  static CaseBoard* Board() { return g_SsContext.board; }
  // An unplaced entry: it lies on the spare area.
  static ItemEntry* Loose(uint16_t item, uint8_t x = 0, uint8_t y = 0) {
    ItemEntry* e = Add(item);
    if (e) e->placed = 0, e->x = x, e->y = y;
    return e;
  }
  bool Asked(int message) const {
    for (const menu_test::MesOpened& m : fakes_.layout.opened)
      if (m.window == 1 && m.message == message) return true;
    return false;
  }
  void EndCaseAnimation() {
    for (int e : {254, 253}) fakes_.layout.At(S, 1, e).ended = 0xF;
  }

  std::vector<uint8_t> caseData_;
};

TEST_F(CaseScreenTest, CloseLeavesAtOnceWithAnEmptySpareAndAsksOrRefusesWithLooseItems) {
  const struct {
    uint16_t loose;  // 0: none
    int message;     // -1: the visit closes
  } cases[] = {{0, -1}, {kRecovery, 0}, {kBlocking, 58}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.loose);
    ItemInventoryClear();
    ASSERT_TRUE(CaseAutoPlace(kGun, 1, 0));
    if (k.loose) Loose(k.loose);
    fakes_.layout.Clear();
    Open(SS_REQUEST_PAUSE);
    Press(PADW_MENU_CLOSE);
    if (k.message < 0) {
      EXPECT_TRUE(g_SsContext.status & SS_STATUS_CASE);
      EndCaseAnimation();
      EXPECT_TRUE(StepUntil([&] { return !Visiting(); }));
    } else {
      EXPECT_TRUE(Asked(k.message));
      Steps(3);
      EXPECT_TRUE(Visiting());
      TaskKill(1);
    }
    g_SsContext.board = nullptr;
    buffers_.Fill(&g_SsContext);
    g_SsContext.caseData = caseData_.data();
    g_SsContext.caseDataSize = static_cast<uint32_t>(caseData_.size());
  }
}

TEST_F(CaseScreenTest, ACancelledPickupIsTakenBackAndAPlacedOneStays) {
  for (bool place : {false, true}) {
    SCOPED_TRACE(place);
    ItemInventoryClear();
    g_SsContext.pickupItem = kRecovery;
    g_SsContext.pickupCount = 1;
    Open(SS_REQUEST_CASE);
    CaseBoard* b = Board();
    ASSERT_NE(b->held, nullptr);
    EXPECT_EQ(b->held, b->fresh);
    EXPECT_EQ(b->active, b->overflow);
    if (place) {
      Press(PADW_MENU_LEFT);  // over the spare area's left edge into the case
      EXPECT_EQ(b->active, b->grid);
      Press(PADW_CONFIRM);
      EXPECT_EQ(b->held, nullptr);
      EXPECT_TRUE(CaseGridHasPiece(b->grid, b->fresh));
    } else {
      Press(PADW_CANCEL);  // the piece back at its place on the spare area
      EXPECT_EQ(b->held, nullptr);
    }
    Press(PADW_CANCEL);  // leave: only the new piece lies on the spare area
    EndCaseAnimation();
    ASSERT_TRUE(StepUntil([&] { return !Visiting(); }));
    EXPECT_EQ(g_SsContext.resultByte, place ? 1 : 0);
    EXPECT_EQ(ItemCount(kRecovery), place ? 1u : 0u);
    buffers_.Fill(&g_SsContext);
  }
}

TEST_F(CaseScreenTest, TheCursorLeavesTheCaseUpwardsAndSidewaysOnlyWhereItMay) {
  ASSERT_TRUE(CaseAutoPlace(kGun, 1, 0));
  Open(SS_REQUEST_PAUSE);
  CaseBoard* b = Board();
  Press(PADW_MENU_LEFT);  // an empty spare area: round within the case
  EXPECT_EQ(b->active, b->grid);
  EXPECT_EQ(b->grid->cursorX, b->grid->width - 1);
  Press(PADW_MENU_RIGHT);
  EXPECT_EQ(b->grid->cursorX, 0);
  fakes_.host.Clear();
  Press(PADW_MENU_UP);  // past the top: the menu bar on its first entry
  EXPECT_EQ(g_SsContext.tabCursor, SS_TAB_ITEMS);
  EXPECT_TRUE(fakes_.host.Played(10));
  Press(PADW_MENU_DOWN);  // back onto the board's top row
  EXPECT_EQ(b->grid->cursorY, 0);
  TaskKill(1);

  // With a piece on the spare area the cursor rounds vertically and crosses sideways.
  buffers_.Fill(&g_SsContext);
  Loose(kRecovery);
  Open(SS_REQUEST_PAUSE);
  b = Board();
  Press(PADW_MENU_UP);
  EXPECT_EQ(b->grid->cursorY, b->grid->height - 1);
  Press(PADW_MENU_LEFT);
  EXPECT_EQ(b->active, b->overflow);
  EXPECT_EQ(b->overflow->cursorX, b->overflow->width - 1);
}

TEST_F(CaseScreenTest, CommandKindsFollowTheClassAndTheAttachment) {
  ItemEntry gun{}, gem{}, herb{}, spray{}, fitted{}, loose{}, single{};
  ItemEntryInit(&gun, kGun);
  ItemEntryInit(&gem, 88);
  ItemEntryInit(&single, kBlocking);
  ItemEntryInit(&herb, kRecovery);
  ItemEntryInit(&spray, 28);
  ItemEntryInit(&fitted, 63);
  fitted.upgradeA = 1;
  ItemEntryInit(&loose, 63);
  loose.upgradeA = 0;
  EXPECT_EQ(CaseCommandKind(&gun), 0);  // equip, examine, discard: no reload entry
  EXPECT_EQ(CaseCommandKind(&gem), 3);
  EXPECT_EQ(CaseCommandKind(&single), 9);  // examine only
  EXPECT_EQ(CaseCommandKind(&herb), 8);
  EXPECT_EQ(CaseCommandKind(&spray), 3);
  EXPECT_EQ(CaseCommandKind(&fitted), 6);
  EXPECT_EQ(CaseCommandKind(&loose), 3);
}

TEST_F(CaseScreenTest, GivingAnItemToAnAbsentOrUnfitPartnerShowsItsNotice) {
  ModelObject partner;
  partner.id = 3;
  g_PartnerUnit = &partner;
  for (bool away : {true, false}) {
    SCOPED_TRACE(away);
    ItemInventoryClear();
    ASSERT_TRUE(CaseAutoPlace(kRecovery, 1, 0));
    g_SystemWork->game.status3 = away ? uint32_t{STATUS3_PARTNER_AWAY} : 0u;
    g_SystemWork->game.partnerHp = 0;
    fakes_.layout.Clear();
    Open(SS_REQUEST_PAUSE);
    Press(PADW_CONFIRM);    // the command menu: use first
    Press(PADW_CONFIRM);    // use: the target's box opens in the next frame
    Step();
    Press(PADW_MENU_RIGHT);  // the partner
    Press(PADW_CONFIRM);
    EXPECT_TRUE(Asked(away ? 38 : 37));
    EXPECT_EQ(ItemCount(kRecovery), 1u);
    TaskKill(1);
    buffers_.Fill(&g_SsContext);
  }
}

TEST_F(CaseScreenTest, ALargerCaseClosesTheCaseAndRebuildsTheBoardInItsSize) {
  ASSERT_TRUE(CaseAutoPlace(kGun, 1, 0));
  Open(SS_REQUEST_PAUSE);
  EXPECT_EQ(Board()->grid->width, 10);
  g_SsContext.caseSize[1] = 2;
  Steps(2);
  EXPECT_EQ(fakes_.layout.At(S, 1, 254).reverse, 0xF);  // closing
  EndCaseAnimation();
  Steps(2);
  ASSERT_NE(Board(), nullptr);
  EXPECT_EQ(Board()->grid->width, 12);
  EXPECT_EQ(Board()->grid->height, 8);
  EXPECT_EQ(g_SsContext.caseSize[0], 2);
  EXPECT_NE(CaseBoardPieceForEntry(Board(), ItemFind(kGun)), nullptr);
}

TEST_F(CaseScreenTest, APickupThatFitsNowhereIsHeldWithoutLiftingWhatLiesUnderTheCursor) {
  // Six wide items fill the spare area.
  for (uint8_t k = 0; k < 6; ++k) ASSERT_NE(Loose(kWide, 5, static_cast<uint8_t>(4 * k + 1)), nullptr);
  g_SsContext.pickupItem = kRecovery;
  g_SsContext.pickupCount = 1;
  Open(SS_REQUEST_CASE);
  CaseBoard* b = Board();
  EXPECT_EQ(CaseGridPieceCount(b->overflow), 6);
  ASSERT_NE(b->held, nullptr);
  EXPECT_EQ(b->held->entry->id, kRecovery);
  EXPECT_NE(CaseGridPieceAtCursor(b->overflow), nullptr);  // still lying where it lay
}

// A host that uses up the current memory area when the case screen makes its lights, just before it
// builds its board: the board's pieces cannot be taken.
class MemoryEatingHost : public menu_test::FakeHost {
 public:
  void* LightFromTable(const void* table, uint32_t length, int light) override {
    for (uint32_t size = 0x10000; size >= 16; size /= 2)
      while (void* p = MemAlloc(size, "fill", 0, 0, MEM_AREA_CURRENT, 16)) taken.push_back(p);
    return FakeHost::LightFromTable(table, length, light);
  }
  std::vector<void*> taken;
};

TEST_F(CaseScreenTest, ABoardThatCannotBeBuiltClosesTheScreenWithoutOne) {
  ASSERT_TRUE(CaseAutoPlace(kGun, 1, 0));
  MemoryEatingHost host;
  MenuHostBind(&host);
  StartVisit(SS_REQUEST_PAUSE);
  ASSERT_TRUE(StepUntil([&host] { return !host.taken.empty(); }));
  EXPECT_EQ(Board(), nullptr);
  EXPECT_TRUE(StepUntil([this] { return !Visiting(); }, 120));
  for (void* p : host.taken) MemFree(p);
  MenuHostBind(&fakes_.host);
}

}  // namespace

}  // namespace menu_subscreen_ss_case_test
