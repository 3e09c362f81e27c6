/*
 * Drives the sub-screens' shared machinery: the graph chosen from a request, the links between its
 * nodes, the money and count labels, the tab bar, the weapon swap, the closing nodes, the lights
 * and the pool of screen models. The earlier tests call these parts directly, mostly on
 * g_SsContext, and check their state and what the recording layout and host logged. The last two
 * run whole visits through the scheduler, one frame per Step. Pad words, game state and the model
 * pool are global, so what one step sets is still there for the next.
 */
#include <gtest/gtest.h>

#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/subscreen/ss_map.h"
#include "prog/menu/subscreen/ss_pzzl.h"
#include "prog/menu/subscreen/ss_shop.h"
#include "prog/menu/subscreen/ss_term.h"

namespace menu_subscreen_ss_framework_test {

namespace {

using menu_test::BoundFakes;
using menu_test::VisitTest;
constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;

TEST_F(VisitTest, TheRequestsLowBytePicksTheGraph) {
  struct Case {
    uint32_t request;
    bool shop, map, pause;
  };
  // Requests 0x12 and 0x06 share bit 0x02 yet build different graphs, a shop and a map, so that
  // bit alone does not decide. The pause holds for 0x06, 0x04 and 0x80, and not for 0x12 or 0x20.
  const Case cases[] = {{0x12, true, false, false}, {0x06, false, true, true}, {0x20, false, false, false},
                        {0x04, false, false, true}, {0x80, false, false, true}};
  for (const Case& k : cases) {
    g_SsContext.request = k.request;
    SsGraph g;
    ASSERT_TRUE(SsGraphBuild(&g_SsContext, &g));
    EXPECT_EQ(dynamic_cast<SsShopLoader*>(g.first) != nullptr, k.shop) << k.request;
    EXPECT_EQ(dynamic_cast<SsMapLoader*>(g.first) != nullptr, k.map) << k.request;
    EXPECT_EQ(g.pause, k.pause) << k.request;
    SsGraphDestroy(&g);
  }
}

TEST_F(VisitTest, GoingThroughAnUnsetLinkDoesNothing) {
  class Counting : public SsNode {
   public:
    explicit Counting(int links) : SsNode(links) {}
    int Enter(SsContext*) override { return ++enters; }
    int Leave(SsContext*) override { return ++leaves; }
    int enters = 0, leaves = 0;
  };
  Counting* a = SsNodeCreate<Counting>(2);
  Counting* b = SsNodeCreate<Counting>(0);
  SsNodeLink(a, 1, b);
  // Link 0 exists but was never set, and 5 lies past the two links. Both calls return 0, leave
  // next on the node itself and do not reach Leave.
  EXPECT_EQ(SsNodeGoTo(a, 0, &g_SsContext), 0);
  EXPECT_EQ(SsNodeGoTo(a, 5, &g_SsContext), 0);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(a->leaves, 0);
  EXPECT_EQ(SsNodeGoTo(a, 1, &g_SsContext), 1);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, b);
  EXPECT_EQ(a->leaves, 1);
  SsNodeDestroy(a);
  SsNodeDestroy(b);
}

TEST_F(VisitTest, MoneyIsHeldAndShownWithoutLeadingZeros) {
  fakes_.layout.loaded.insert({S, 2});
  // One above the eight digits that fit: the amount itself is cut to 99999999, not just its
  // display, and all eight digits then show 9.
  g_SystemWork->game.money = 100000000;
  SsMoneyShow();
  EXPECT_EQ(g_SystemWork->game.money, 99999999u);
  for (int e = 1; e <= 8; ++e) EXPECT_EQ(fakes_.layout.At(S, 2, e).picture, 9) << e;
  g_SystemWork->game.money = 0;
  SsMoneyShow();
  EXPECT_TRUE(fakes_.layout.At(S, 2, 1).shown);
  EXPECT_EQ(fakes_.layout.At(S, 2, 1).picture, 0);
  // Element 1 is the units digit; it stays shown at zero, so that no money still reads as 0.
  for (int e = 2; e <= 8; ++e) EXPECT_FALSE(fakes_.layout.At(S, 2, e).shown) << e;
}

TEST_F(VisitTest, CountLabels) {
  const float at[2] = {12.0f, 34.0f};
  // An unlimited count puts picture 13 in all three places instead of digits, and elements 17 to
  // 19 are the digits' backgrounds.
  SsCountLabel(64, SS_COUNT_UNLIMITED, at, SS_LABEL_SKIP_ZEROS);
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(fakes_.layout.At(P, 64, e).picture, 13) << e;
    EXPECT_TRUE(fakes_.layout.At(P, 64, e + 16).shown) << e;
  }
  EXPECT_EQ(fakes_.layout.At(P, 64, 0).x, 12.0f);
  // Digits run from the units up: 7 fills element 1, and the style bit hides the zeros in elements
  // 2 and 3.
  SsCountLabel(65, 7, at, SS_LABEL_SKIP_ZEROS);
  EXPECT_TRUE(fakes_.layout.At(P, 65, 1).shown);
  EXPECT_EQ(fakes_.layout.At(P, 65, 1).picture, 7);
  EXPECT_FALSE(fakes_.layout.At(P, 65, 2).shown);
  EXPECT_FALSE(fakes_.layout.At(P, 65, 3).shown);
  SsCountLabel(66, 7, at, 0);
  EXPECT_EQ(fakes_.layout.At(P, 66, 3).picture, 0);  // zeros drawn without the style bit
  SsCountLabel(66, 7, nullptr, 0);
  EXPECT_FALSE(fakes_.layout.At(P, 66, 0).shown);
}

TEST_F(VisitTest, TheTabBarWrapsAndTheCloseRuleFollowsTheRequest) {
  SsContext& c = g_SsContext;
  c.tabCursor = 0;
  // The pad words are set by hand and no frame runs, so they hold until the next assignment. Moves
  // read REP and buttons TRG, which is why REP is cleared before the cancel is tried.
  g_PadWork.REP = PADW_MENU_LEFT;
  g_PadWork.TRG = 0;
  SsTabResult r = SsTabUpdate(&c);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(c.tabCursor, SS_TAB_CLOSE);
  EXPECT_TRUE(fakes_.layout.At(S, 0, 4).shown);
  EXPECT_TRUE(fakes_.host.Played(10));
  g_PadWork.REP = PADW_MENU_RIGHT;
  SsTabUpdate(&c);
  EXPECT_EQ(c.tabCursor, 0);
  g_PadWork.REP = 0;
  g_PadWork.TRG = PADW_CANCEL;
  r = SsTabUpdate(&c);
  EXPECT_FALSE(r.confirmed);  // the first cancel only moves to close
  EXPECT_EQ(c.tabCursor, SS_TAB_CLOSE);
  r = SsTabUpdate(&c);
  EXPECT_TRUE(r.confirmed);
  // Files are refused in the bonus modes.
  g_SystemWork->sysFlags = SYS_FLAG_BONUS;
  c.tabCursor = SS_TAB_FILES;
  g_PadWork.TRG = PADW_CONFIRM;
  r = SsTabUpdate(&c);
  EXPECT_FALSE(r.confirmed);
  EXPECT_EQ(fakes_.host.sounds.back(), 7);
  g_SystemWork->sysFlags = 0;

  c.request = SS_REQUEST_PAUSE;
  g_PadWork.TRG = PADW_CANCEL;
  EXPECT_FALSE(SsCloseRequested(&c));
  g_PadWork.TRG = PADW_MENU_CLOSE;
  EXPECT_TRUE(SsCloseRequested(&c));
  c.request = SS_REQUEST_ITEMS;
  g_PadWork.TRG = PADW_CANCEL;
  EXPECT_TRUE(SsCloseRequested(&c));
  g_PadWork.TRG = 0;
}

TEST_F(VisitTest, TheWeaponSwapFadesLoadsAndFadesIn) {
  SsWeaponSwapReset();
  g_SystemWork->game.playerKind = 1;
  SsWeaponSwapPost(35, 0);
  EXPECT_FALSE(SsWeaponSwapPending());  // the second character has no figures to swap
  g_SystemWork->game.playerKind = 0;
  SsWeaponSwapPost(35, 0);
  SsWeaponSwapPost(44, 0);
  EXPECT_TRUE(g_SsWeaponSwap.slots[0].pending && g_SsWeaponSwap.slots[1].pending);
  std::vector<uint8_t> states;
  for (int i = 0; i < 60; ++i) {
    SsWeaponSwapStep();
    // Only changes of state are kept, so the list does not depend on how many steps a fade takes.
    // Two posts give the same six states twice.
    if (states.empty() || states.back() != g_SsWeaponSwap.state) states.push_back(g_SsWeaponSwap.state);
  }
  // Without a weapon-data buffer the request goes straight on to the rebuild.
  const std::vector<uint8_t> expected = {SS_SWAP_FADE_OUT, SS_SWAP_STOP_SOUNDS, SS_SWAP_REQUEST, SS_SWAP_REBUILD,
                                         SS_SWAP_FADE_IN,  SS_SWAP_IDLE,        SS_SWAP_FADE_OUT, SS_SWAP_STOP_SOUNDS,
                                         SS_SWAP_REQUEST,  SS_SWAP_REBUILD,     SS_SWAP_FADE_IN,  SS_SWAP_IDLE};
  EXPECT_EQ(states, expected);
  EXPECT_FALSE(SsWeaponSwapPending());
  EXPECT_EQ(fakes_.host.Count("stop category 2"), 2);
}

TEST_F(VisitTest, TheCloseNodeWaitsForTheFadeAndBothSwapSlots) {
  SsCloseNode* close = SsNodeCreate<SsCloseNode>();
  SsExitNode* exit = SsNodeCreate<SsExitNode>();
  SsNodeLink(close, 0, exit);
  SsWeaponSwapReset();
  // Only the second slot is pending, which shows that the node looks past the first.
  g_SsWeaponSwap.slots[1].pending = 1;
  close->Run(&g_SsContext);
  EXPECT_TRUE(fakes_.host.Logged("fade to black 0 3"));
  for (int i = 0; i < 5; ++i) close->Run(&g_SsContext);
  EXPECT_EQ(close->state, 1);
  g_SsWeaponSwap.slots[1].pending = 0;
  // The slot is free now, so the running fade is the one thing that holds the node in state 1.
  fakes_.host.fadeRunning[0] = true;
  close->Run(&g_SsContext);
  EXPECT_EQ(close->state, 1);
  fakes_.host.fadeRunning[0] = false;
  close->Run(&g_SsContext);
  close->Run(&g_SsContext);
  EXPECT_TRUE(fakes_.layout.Logged("reset 1"));
  EXPECT_TRUE(fakes_.layout.Logged("reset 2"));
  close->Run(&g_SsContext);
  EXPECT_EQ(close->next, exit);
  g_SsContext.running = 1;
  exit->Run(&g_SsContext);
  EXPECT_EQ(g_SsContext.running, 0);
  SsNodeDestroy(close);
  SsNodeDestroy(exit);
}

TEST_F(VisitTest, LightsComeFromTheCaseFilesSlotOnlyWhenItIsThere) {
  SsContext& c = g_SsContext;
  SsLightsCreate(&c, nullptr, 0);  // the common file has no such slot
  EXPECT_EQ(fakes_.host.Count("light 0"), 0);
  EXPECT_EQ(c.lights[0], nullptr);
  const uint8_t table[16] = {};
  // A table passed in is used in place of the common file's slot; three lights, 0 to 2, come of
  // it, as the release count shows.
  SsLightsCreate(&c, table, sizeof table);
  EXPECT_EQ(fakes_.host.Count("light 2"), 1);
  SsLightsCreate(&c, table, sizeof table);  // made once
  EXPECT_EQ(fakes_.host.Count("light 2"), 1);
  SsLightsRelease(&c);
  EXPECT_EQ(fakes_.host.Count("light release"), 3);
}

TEST_F(VisitTest, ScreenModelsNumberTheirOwnersLiveModels) {
  g_ScreenModelPool.Init(8);
  EXPECT_EQ(ScreenModelAt(0), nullptr);  // a free slot holds no screen model
  ASSERT_EQ(ScreenModelCreate(g_ScreenModelPool.UnitAt(0), 5), 1);
  ASSERT_EQ(ScreenModelCreate(g_ScreenModelPool.UnitAt(1), 5), 1);
  EXPECT_EQ(ScreenModelAt(0)->index, 0);
  EXPECT_EQ(ScreenModelAt(1)->index, 1);
  EXPECT_EQ(ScreenModelAt(0)->flags & SCREEN_MODEL_FLAGS, SCREEN_MODEL_FLAGS);
  EXPECT_EQ(ScreenModelFind(5, 1), ScreenModelAt(1));
  ScreenModelRelease(ScreenModelAt(0));
  EXPECT_EQ(ScreenModelAt(0), nullptr);  // released
  // After slot 0's release one model of owner 5 is left, so the new one gets index 1, not the
  // freed 0.
  ASSERT_EQ(ScreenModelCreate(g_ScreenModelPool.UnitAt(2), 5), 1);
  EXPECT_EQ(ScreenModelAt(2)->index, 1);  // the count of the live ones
  EXPECT_EQ(ScreenModelAt(9), nullptr);

  ScreenModel* marked = ScreenModelAt(1);
  // The first pass leaves the marked model in place with its flag, and the second frees it, clears
  // the unit's flags and unlinks it from the live list.
  marked->flags |= UNIT_DELETE_REQUESTED;
  ScreenModelReleasePass();
  ASSERT_NE(ScreenModelAt(1), nullptr);  // survives one pass
  EXPECT_NE(ScreenModelAt(1)->flags & UNIT_DELETE_REQUESTED, 0u);
  ScreenModelReleasePass();
  EXPECT_EQ(ScreenModelAt(1), nullptr);
  EXPECT_EQ(g_ScreenModelPool.UnitAt(1)->flags, 0u);
  for (BaseObject* u = g_ScreenModelPool.LiveHead(); u; u = u->next) EXPECT_NE(u, g_ScreenModelPool.UnitAt(1));
  g_ScreenModelShared = 7;
  EXPECT_EQ(ScreenModelPrepareAll(), 8u);
  EXPECT_EQ(g_ScreenModelShared, 0u);
  EXPECT_EQ(ScreenModelAt(2)->prepared, 1);
  g_ScreenModelPool.Init(0);
}

TEST_F(VisitTest, AVisitRunsUntilItsCloseNodeAndGivesEverythingBack) {
  Put("SS/eng/ss_item.dat", menu_test::Pack(8, {3, 5, 6}));
  StartVisit(SS_REQUEST_ITEMS);
  ASSERT_TRUE(StepUntil([] { return g_SsContext.itemWork != nullptr; }));
  // While the visit runs the pools are live with room for 161 screen models; the end of the visit
  // clears the flag and takes the capacity back to 0.
  EXPECT_TRUE(g_SsContext.shared & SS_SHARED_POOLS_LIVE);
  EXPECT_EQ(g_ScreenModelPool.Capacity(), 161u);
  EXPECT_TRUE(fakes_.host.Logged("fade from black 0 5"));
  Step(PADW_CANCEL);  // closes an items-only visit
  ASSERT_TRUE(StepUntil([&] { return !Visiting(); }));
  EXPECT_EQ(g_SsContext.running, 0);
  EXPECT_FALSE(g_SsContext.shared & SS_SHARED_POOLS_LIVE);
  EXPECT_EQ(g_ScreenModelPool.Capacity(), 0u);
  EXPECT_EQ(TaskGetState(SS_SWAP_TASK_LEVEL) & 0x7F, 0);
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_ITEMS);
}

// A task that holds level 4 as the sound loader does while it takes in bodies.
int g_loaderFrames = 0;
// Never returns, so only a kill ends it. The sleep gives the other tasks their turn each frame,
// and the counter shows whether it still runs.
void LoaderStandIn(uint32_t) {
  for (;;) {
    ++g_loaderFrames;
    TaskSleep(1);
  }
}

TEST_F(VisitTest, AVisitLeavesATaskHoldingTheSwapLevelRunning) {
  Put("SS/eng/ss_item.dat", menu_test::Pack(8, {3, 5, 6}));
  TaskCreate(SS_SWAP_TASK_LEVEL, LoaderStandIn, 0);
  StartVisit(SS_REQUEST_ITEMS);
  ASSERT_TRUE(StepUntil([] { return g_SsContext.itemWork != nullptr; }));
  // The entry alone would not show that the task still runs, so its counter has to grow over three
  // frames too.
  const int frames = g_loaderFrames;
  Steps(3);
  EXPECT_EQ(TaskGetEntry(SS_SWAP_TASK_LEVEL), LoaderStandIn);
  EXPECT_GT(g_loaderFrames, frames);
  Step(PADW_CANCEL);
  ASSERT_TRUE(StepUntil([&] { return !Visiting(); }));
  EXPECT_EQ(TaskGetEntry(SS_SWAP_TASK_LEVEL), LoaderStandIn);  // the visit's end leaves it too
  TaskKill(SS_SWAP_TASK_LEVEL);
}

}  // namespace

}  // namespace menu_subscreen_ss_framework_test
