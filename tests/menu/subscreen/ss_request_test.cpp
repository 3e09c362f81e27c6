// Sub-screen requests and visits on the recording layout and host: one request at a time, the pause
// buttons through the open delay and the player's state, a request that meets a held visit level,
// the visit's layouts by its exact flags, a visit killed while it holds the world, the weapon and
// costume a visit changed, the common data read within its capacities, the language folder, the
// communicator block and the scripted communicator call.
#include <gtest/gtest.h>

#include <cstring>

#include "kbn/kbn_endian.h"
#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"

namespace menu_subscreen_ss_request_test {

namespace {

using menu_test::Pack;
using menu_test::VisitTest;
constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN;

void Idle(uint32_t) {
  for (;;) TaskSleep(1);
}

class RequestTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    SystemWork& sw = *g_SystemWork;
    sw.game.playerHp = 100;
    sw.room.gameFlags = 0x12;
    StatFlagSet(SS_STAT_MAY_OPEN);
  }
  void TearDown() override {
    TaskKill(0);
    VisitTest::TearDown();
  }
  // A session on level 1 over the context the fixture filled, run until the graph runs.
  void Session(uint32_t flags, int mode = 0) {
    ASSERT_TRUE(SsRequest(flags, mode));
    TaskCreate(SS_VISIT_TASK_LEVEL, SsSessionTask, 0);
    ASSERT_TRUE(StepUntil([] { return g_SsContext.running != 0; }));
  }
  bool Hidden(int m, int set) const { return fakes_.layout.hidden.count({m, set}) != 0; }
};

TEST_F(RequestTest, OneRequestAtATimeWithTheGameFlagsOrThePlayLockHeld) {
  SystemWork& sw = *g_SystemWork;
  StatFlagSet(SS_STAT_NO_WEAPON_CHANGE);
  g_SsContext.status = 7;
  ASSERT_TRUE(SsRequest(SS_REQUEST_CASE, 0));
  EXPECT_TRUE(StatFlagTest(SS_STAT_REQUEST_PENDING));
  EXPECT_EQ(g_SsContext.requestMode, SS_MODE_NO_WEAPON_CHANGE);
  EXPECT_EQ(g_SsContext.status, 0u);
  EXPECT_EQ(g_SsContext.savedGameFlags, 0x12u);
  EXPECT_EQ(sw.room.gameFlags, GAME_FLAGS_ALL & ~(0x80000000u >> 25));
  EXPECT_FALSE(SsRequest(SS_REQUEST_MAP, 0));
  EXPECT_EQ(g_SsContext.request, SS_REQUEST_CASE);
  SsRequestEnd();
  EXPECT_EQ(sw.room.gameFlags, 0x12u);
  EXPECT_FALSE(StatFlagTest(SS_STAT_REQUEST_PENDING));
  EXPECT_EQ(g_SsContext.request, 0u);

  ASSERT_TRUE(SsRequest(SS_REQUEST_ITEMS, SS_MODE_EVENT));
  EXPECT_EQ(SceEventLockDepth(), 1);
  SsRequestEnd();
  EXPECT_EQ(SceEventLockDepth(), 0);
}

TEST_F(RequestTest, ThePauseButtonsWaitForTheDelayAndThePlayer) {
  const struct {
    const char* name;
    uint32_t trg;
    int16_t hp;
    bool noMap;
    int delay;
    int framesIdle;  // frames before the request (-1: none)
  } cases[] = {
      {"case button", PADW_MENU_CLOSE, 100, false, 0, 0},
      {"delay 3", PADW_MENU_CLOSE, 100, false, 3, 2},
      {"no hit points", PADW_MENU_CLOSE, 0, false, 0, -1},
      {"map button", PADW_MAP_BUTTON, 100, false, 0, 0},
      {"map under flag 74", PADW_MAP_BUTTON, 100, true, 0, -1},
      {"case under flag 74", PADW_MENU_CLOSE, 100, true, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_SystemWork->game.playerHp = k.hp;
    if (k.noMap) StatFlagSet(SS_STAT_NO_MAP);
    else StatFlagClear(SS_STAT_NO_MAP);
    g_SsContext.openDelay = k.delay;
    g_PadWork.TRG = k.trg;
    int idle = 0;
    for (; idle < 4 && TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; ++idle) SsFrameCheck();
    g_PadWork.TRG = 0;
    const bool started = TaskGetState(SS_VISIT_TASK_LEVEL) != TASK_STATE_FREE;
    EXPECT_EQ(started, k.framesIdle >= 0);
    if (started) {
      EXPECT_EQ(idle - 1, k.framesIdle);
      EXPECT_EQ(g_SsContext.request, k.trg == PADW_MAP_BUTTON ? SS_REQUEST_MAP : SS_REQUEST_PAUSE);
      EXPECT_FALSE(StatFlagTest(SS_STAT_MAY_OPEN));
    }
    TaskKill(SS_VISIT_TASK_LEVEL);
    if (StatFlagTest(SS_STAT_REQUEST_PENDING)) SsRequestEnd();
    StatFlagSet(SS_STAT_MAY_OPEN);
  }
}

TEST_F(RequestTest, ARequestMeetingAHeldVisitLevelIsWithdrawn) {
  TaskCreate(SS_VISIT_TASK_LEVEL, Idle, 0);  // a movie or a locked-door message
  ASSERT_TRUE(SsRequest(SS_REQUEST_CASE, 0));
  SsFrameCheck();
  EXPECT_EQ(TaskGetEntry(SS_VISIT_TASK_LEVEL), Idle);  // left alone
  EXPECT_FALSE(StatFlagTest(SS_STAT_REQUEST_PENDING));
  EXPECT_TRUE(StatFlagTest(SS_STAT_MAY_OPEN));
  EXPECT_EQ(g_SystemWork->room.gameFlags, 0x12u);
  EXPECT_EQ(SsPickupResult(), 0);  // a waiting pickup learns that nothing was placed
}

TEST_F(RequestTest, TheVisitLaysOutItsScreensByTheExactFlags) {
  const struct {
    uint32_t flags;
    bool set0Hidden, set52Hidden, set52Touched, fade;
  } cases[] = {
      {SS_REQUEST_PAUSE, false, false, false, true},
      {SS_REQUEST_CASE, true, false, true, true},
      {SS_REQUEST_MAP, true, true, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.flags);
    fakes_.layout.hidden.clear();
    fakes_.layout.hidden.insert({M, 52});
    fakes_.host.Clear();
    Session(k.flags);
    EXPECT_EQ(Hidden(S, 0), k.set0Hidden);
    if (k.set52Touched)
      EXPECT_EQ(Hidden(M, 52), k.set52Hidden);
    else
      EXPECT_TRUE(Hidden(M, 52));  // untouched
    EXPECT_EQ(fakes_.host.Logged("fade from black 0 3"), k.fade);
    EXPECT_TRUE(fakes_.host.Played(2));  // the opening sound
    TaskKill(SS_VISIT_TASK_LEVEL);
    buffers_.Fill(&g_SsContext);
  }
}

TEST_F(RequestTest, AVisitKilledWhileItHoldsTheWorldGivesItBack) {
  SystemWork& sw = *g_SystemWork;
  TaskCreate(0, Idle, 0);
  sw.stopFlags = 0x5;
  Session(SS_REQUEST_PAUSE);
  EXPECT_TRUE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_TRUE(StatFlagTest(SS_STAT_WORLD_HELD));
  TaskKill(SS_VISIT_TASK_LEVEL);  // as the game over does
  EXPECT_FALSE(TaskGetState(0) & TASK_STATE_SUSPENDED);
  EXPECT_EQ(sw.stopFlags, 0x5u);
  EXPECT_EQ(sw.room.gameFlags, 0x12u);
  EXPECT_FALSE(StatFlagTest(SS_STAT_WORLD_HELD));
  EXPECT_FALSE(StatFlagTest(SS_STAT_REQUEST_PENDING));
  EXPECT_FALSE(StatFlagTest(SS_STAT_MENU_OPEN));
  EXPECT_TRUE(StatFlagTest(SS_STAT_MAY_OPEN));
}

TEST_F(RequestTest, TheVisitEndAppliesTheWeaponAndTheCostumeTheScreensChanged) {
  SystemWorkGame& g = g_SystemWork->game;
  ASSERT_TRUE(ItemAdd(35, 1));
  ASSERT_TRUE(ItemEquip(ItemFind(35)));
  ASSERT_TRUE(ItemAdd(33, 1));
  g.costume = 7;  // kept unless the body is reloaded
  StatFlagSet(SS_STAT_NO_WEAPON_CHANGE);
  Session(SS_REQUEST_PAUSE);
  ASSERT_TRUE(ItemEquip(ItemFind(33)));  // another weapon chosen in the case
  g_SsContext.running = 0;
  ASSERT_TRUE(StepUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 60));
  EXPECT_EQ(g_ItemInventory.equipped, nullptr);  // the visit forbade a change: unarmed
  EXPECT_EQ(g.weaponId, WeaponGetNumber(ItemNoneId()));
  EXPECT_EQ(g.costume, 7);

  StatFlagClear(SS_STAT_NO_WEAPON_CHANGE);
  buffers_.Fill(&g_SsContext);
  Session(SS_REQUEST_PAUSE);
  ASSERT_TRUE(ItemAdd(254, 1));  // bought in the visit
  g_SsContext.running = 0;
  ASSERT_TRUE(StepUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 60));
  EXPECT_EQ(g.costume, 2);  // the costume chosen again with the item
}

TEST_F(RequestTest, TheCommonDataAreReadWithinTheirCapacitiesAndTheCaseDataBehindThem) {
  Put("SS/eng/ss_cmmn.dat", Pack(20, {3, 5}));
  Put("SS/eng/ss_pzzl.dat", Pack(411, {403}));
  std::strcpy(g_SsContext.path, "SS/eng/");
  ASSERT_TRUE(SsLoadCommon(0));
  EXPECT_EQ(g_SsContext.commonData, SsRegion());
  EXPECT_EQ(g_SsContext.caseOffset % 32, 0u);
  EXPECT_GE(g_SsContext.caseOffset, g_SsContext.commonDataSize);
  EXPECT_EQ(g_SsContext.caseData, SsRegion() + g_SsContext.caseOffset);

  File("SS/eng/ss_cmmn.dat", std::string(SS_COMMON_CAPACITY + 1, 'x'));
  EXPECT_FALSE(SsLoadCommon(0));  // the reader names the file that does not fit
  EXPECT_EQ(g_SsContext.commonData, nullptr);
  EXPECT_NE(g_SsContext.caseData, nullptr);
}

TEST_F(RequestTest, SubScreenPathsTakeTheGamesLanguageFolders) {
  const struct {
    uint8_t language;
    const char* path;
  } cases[] = {{0, "SS/jpn/"}, {1, "SS/eng/"}, {2, "SS/eng/"}, {3, "SS/ger/"}, {4, "SS/fra/"},
               {5, "SS/esp/"}, {6, "SS/ita/"}, {7, "SS/eng/"}, {8, "SS/jpn/"}, {255, "SS/jpn/"}};
  for (const auto& k : cases) {
    char path[SS_PATH_SIZE] = "SS/___/";
    SsLangFolder(path, k.language);
    EXPECT_STREQ(path, k.path) << int{k.language};
  }
  char bare[8] = "SS";
  SsLangFolder(bare, 1);
  EXPECT_STREQ(bare, "SS");
}

TEST_F(RequestTest, TheCommunicatorBlockKeepsHeardCallsFromTheTopBit) {
  SsCommBlockClear();
  EXPECT_EQ(SsCommLastCall(), SS_COMM_NO_CALL);
  SsCommMarkHeard(0);
  SsCommMarkHeard(33);
  SsCommMarkHeard(SS_COMM_CALLS);  // past the calls: nothing
  const uint8_t* b = g_SystemWork->game.subScreenWords;
  EXPECT_EQ(KbnLoadU32(b + SS_COMM_HEARD_AT), 0x80000000u);
  EXPECT_EQ(KbnLoadU32(b + SS_COMM_HEARD_AT + 4), 0x40000000u);
  EXPECT_EQ(KbnLoadU32(b + SS_COMM_HEARD_AT + 8), 0u);
  EXPECT_TRUE(SsCommHeard(33));
  EXPECT_FALSE(SsCommHeard(34));
  KbnStoreU32(g_SystemWork->game.subScreenWords + SS_COMM_RANDOM_AT, 0xF);
  SsCommResetRandom(3);
  EXPECT_EQ(SsCommSet(), 3);
  EXPECT_EQ(SsCommRandomBits(), 0u);
}

TEST_F(RequestTest, TheRoomResetTakesTheLargestCaseHeld) {
  g_SsContext.openDelay = 9;
  ASSERT_TRUE(ItemAdd(125, 1));
  SsRoomReset();
  EXPECT_EQ(g_SsContext.caseSize[0], 1);
  EXPECT_EQ(g_SsContext.caseSize[1], 1);
  EXPECT_EQ(g_SsContext.openDelay, 0);
  g_SystemWork->game.playerKind = 1;
  SsRoomReset();
  EXPECT_EQ(g_SsContext.caseSize[0], 0);
}

class CommCallTest : public RequestTest {
 protected:
  static void Call(uint32_t argument) {
    SsCommCall(argument, argument == 23 ? 1 : 0, 0.0f, 0.0f, 0.0f, 0.0f);
    EvtTaskEnd();
  }
  // The call in an event task, stepped as the room frame steps them, to its end.
  void RunCall(uint32_t call) {
    EventTaskSlot* slot = EvtTaskStart(12, Call, call, 0, 5, 0);
    ASSERT_NE(slot, nullptr);
    level_ = EvtSlotLevel(slot);
    for (int i = 0; i < 120 && Running(); ++i) {
      EvtRunTasks();
      Frame();
    }
  }
  bool Running() const { return TaskGetState(level_) != TASK_STATE_FREE; }
  int level_ = 0;
};

TEST_F(CommCallTest, CallTwentyThreeFadesToBlackAndRequestsTheCommunicator) {
  SsCommBlockClear();
  RunCall(23);
  EXPECT_TRUE(fakes_.host.Logged("music 1 3 3"));  // its ringing
  EXPECT_TRUE(fakes_.host.Logged("fade 2 0 4278190080 10"));
  EXPECT_EQ(g_SsContext.request, SS_REQUEST_COMM);
  EXPECT_EQ(g_SsContext.openDelay, 0);
  EXPECT_EQ(g_SsContext.currentCall, 23u);
  EXPECT_TRUE(SsCommHeard(23));
  EXPECT_EQ(SsCommLastCall(), 23u);
  // The request's game flags hold the script until the visit gives them back; then its clean-up.
  EXPECT_TRUE(Running());
  EXPECT_FALSE(fakes_.host.Logged("music stop 7"));
  SsRequestEnd();
  for (int i = 0; i < 10 && Running(); ++i) {
    EvtRunTasks();
    Frame();
  }
  EXPECT_FALSE(Running());
  EXPECT_TRUE(fakes_.host.Logged("music stop 7"));
  EXPECT_EQ(SceEventLockDepth(), 0);
}

TEST_F(CommCallTest, ACallWhoseDeviceCannotBeBoundEndsWithoutTheScreen) {
  RunCall(4);  // no player package: the device has no model
  EXPECT_FALSE(Running());
  EXPECT_TRUE(fakes_.host.Logged("music 1 51 3"));
  EXPECT_EQ(g_SsContext.request, 0u);
  EXPECT_TRUE(SsCommHeard(4));
  EXPECT_FALSE(g_SystemWork->sysFlags & SYS_FLAG_QUICK_DOOR);
}

}  // namespace

}  // namespace menu_subscreen_ss_request_test
