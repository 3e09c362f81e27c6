// The interface enemies, rooms and scripts steer the player and the partner through: the status
// bits, the two control types, the blocked fire test, the mash counter, the kind and costume, the
// water table, the partner's spawn, commands and external routines, and every partner call without a
// partner.
#include "prog/enemy/seam/em_player_port.h"
#include "prog/player/iface/pl_iface.h"

#include <gtest/gtest.h>

#include <string>

#include "player/player_fixture.h"
#include "player/weapon_fixture.h"
#include "prog/player/iface/pl_ports.h"
#include "prog/player/iface/pl_subscreen.h"
#include "prog/player/partner/partner_base.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/flags/game_flags.h"

namespace pltest {
namespace player_iface_pl_iface_test {
namespace {

using IfaceTest = PlayerTest;

// Each row writes the three routine bytes by hand and asks at once, with no move between, so the
// answer must come from the bytes as they stand. The step matters too: sub-routine 6 gives 0x30 at
// step 1 and 0x50 at step 2. 0x80000000 is the whole answer for several rows, and steps 3 and 5 of
// sub-routine 6 add 0x10 to it.
TEST_F(IfaceTest, TheStatusBitsFollowTheRoutineBytes) {
  PlayerBase* p = MakePlayer();
  struct Case {
    uint8_t main, sub, step;
    uint32_t bits;
  } const cases[] = {
      {0, 0, 1, 0x1},        {0, 1, 1, 0x2},         {0, 4, 0, 0x2},         {0, 5, 0, 0x2},        {0, 2, 1, 0x4},
      {0, 3, 3, 0x8},        {0, 6, 0, 0x80000000},  {0, 6, 1, 0x30},        {0, 6, 2, 0x50},       {0, 6, 4, 0x810},
      {0, 6, 3, 0x80000010}, {0, 6, 5, 0x80000010},  {0, 6, 6, 0x4010},      {0, 11, 2, 0x50},      {0, 7, 0, 0x100},
      {0, 8, 0, 0x200},      {0, 9, 0, 0x400},       {0, 14, 0, 0x80000},    {0, 16, 0, 0x40000},   {0, 17, 0, 0x8000},
      {0, 18, 0, 0x10000},   {0, 12, 0, 0x80000000}, {0, 19, 0, 0x80000000}, {1, 0, 0, 0x80},       {4, 0, 0, 0x80},
      {2, 1, 0, 0x2000},     {3, 0, 0, 0x80000000},  {5, 0, 0, 0x80000000},  {6, 1, 0, 0x80000000},
  };
  for (const Case& c : cases) {
    p->routine[0] = c.main, p->routine[1] = c.sub, p->routine[2] = c.step;
    EXPECT_EQ(PlGetStatus(), c.bits) << int{c.main} << "," << int{c.sub} << "," << int{c.step};
  }
  // The event flag is laid over the routine's own answer and does not replace it: main routine 5
  // alone gave 0x80000000 in the table, and the flag adds 0x20000.
  p->playerFlags |= PL_FLAG_EVENT;
  p->routine[0] = 5, p->routine[1] = 0;
  EXPECT_EQ(PlGetStatus(), 0x80020000u);
}

// The sub-screens open over the free states of the normal routine only (and with no player at all).
TEST_F(IfaceTest, TheSubScreensOpenOverTheFreeStatesOnly) {
  // This has to run before MakePlayer, as it checks the answer while no player exists.
  EXPECT_TRUE(PlMenuAllowed());
  PlayerBase* p = MakePlayer();
  struct Case {
    uint8_t main, sub, step;
    bool allowed;
  } const cases[] = {
      {0, 0, 0, true},  {0, 4, 3, true},   {0, 17, 0, true}, {0, 5, 0, false},  {0, 6, 1, true},  {0, 6, 2, false},
      {0, 11, 4, false}, {0, 11, 3, true}, {0, 15, 2, true}, {0, 15, 10, true}, {0, 15, 3, false}, {1, 0, 0, false},
  };
  // Main routine 0 is not enough by itself, since the step decides in some sub-routines: 11 allows
  // the menu at step 3 but not at 4, and 15 allows it at 2 and 10 but not at 3.
  for (const Case& c : cases) {
    p->routine[0] = c.main, p->routine[1] = c.sub, p->routine[2] = c.step;
    EXPECT_EQ(PlMenuAllowed(), c.allowed) << int{c.main} << "," << int{c.sub} << "," << int{c.step};
  }
}

// With the first controls PL_PAD_KNIFE counts for kinds 0 and 4, is refused for kinds 2 and 3, and
// is given back to kind 2 by system flag 0x1000. With the second controls PL_PAD_READY takes its
// place, but only while PL_FLAG_KNIFE is set, and kind 5 is refused even then.
TEST_F(IfaceTest, TheKnifeButtonFollowsTheControlType) {
  PlayerBase* p = MakePlayer();
  struct Case {
    bool second;
    uint8_t kind;
    uint32_t sysFlags;
    bool knifeFlag;
    uint64_t on;
    bool knife;
  } const cases[] = {
      {false, 0, 0, false, PL_PAD_KNIFE, true},      {false, 0, 0, false, PL_PAD_READY, false},
      {false, 4, 0, false, PL_PAD_KNIFE, true},      {false, 2, 0, false, PL_PAD_KNIFE, false},
      {false, 2, 0x1000, false, PL_PAD_KNIFE, true}, {false, 3, 0, false, PL_PAD_KNIFE, false},
      {true, 0, 0, true, PL_PAD_READY, true},        {true, 0, 0, false, PL_PAD_READY, false},
      {true, 0, 0, true, PL_PAD_KNIFE, false},       {true, 5, 0, true, PL_PAD_READY, false},
  };
  // Each row writes every input it depends on, so no option, kind, flag or button carries over
  // from the row before.
  for (const Case& c : cases) {
    g_OptionWork->optionBits = c.second ? uint32_t{PL_OPTION_SECOND_CONTROLS} : 0u;
    g_SystemWork->game.playerKind = c.kind;
    g_SystemWork->sysFlags = c.sysFlags;
    p->playerFlags = c.knifeFlag ? uint32_t{PL_FLAG_KNIFE} : 0u;
    g_PadWork.ON = c.on;
    EXPECT_EQ(PlKnifeButton(), c.knife) << c.second << " kind " << int{c.kind};
    // The knife has no saved weapon id of its own here: while the button counts, the effective
    // weapon is 16, and otherwise it is the saved weaponId.
    EXPECT_EQ(PlEffectiveWeapon(), c.knife ? 16u : g_SystemWork->game.weaponId);
    EXPECT_FALSE(PlCanUseWeaponAction());  // no weapon can act yet
  }
  // With no button held, a 16 below can come only from the knife routine itself. It lasts for a
  // part of the routine: step 1 still answers 16, step 3 is back to the saved weapon.
  g_OptionWork->optionBits = 0;
  g_SystemWork->sysFlags = 0;
  g_SystemWork->game.playerKind = 0;
  g_PadWork.ON = 0;
  p->routine[0] = 0, p->routine[1] = PL_NORMAL_KNIFE, p->routine[2] = 1;
  EXPECT_EQ(PlEffectiveWeapon(), 16u);
  p->routine[2] = 3;
  EXPECT_EQ(PlEffectiveWeapon(), g_SystemWork->game.weaponId);
}

TEST_F(IfaceTest, ABlockedFireTestAnswersNoAndLeavesTheNotice) {
  MakePlayer();
  g_PadWork.ON = PL_PAD_FIRE;
  g_PadWork.TRG = PL_PAD_FIRE;
  EXPECT_TRUE(PlFireHeld());
  EXPECT_TRUE(PlFirePressed());
  EXPECT_FALSE(StatFlagTest(PL_STAT_ACTION_PRESS));
  // Either bit blocks alone, so each is set, tested and cleared before the next. The notice is
  // cleared as well, so that the second pass has to leave its own.
  for (uint32_t block : {PL_STAT_FIRE_BLOCKED, PL_STAT_FLOOR_MARK}) {
    StatFlagSet(block);
    EXPECT_FALSE(PlFireHeld());
    EXPECT_FALSE(PlFirePressed());
    EXPECT_FALSE(PlFireReleased());
    EXPECT_TRUE(g_SystemWork->game.status1 & 0x4000u);
    StatFlagClear(block);
    StatFlagClear(PL_STAT_ACTION_PRESS);
  }
  // In room 0x11C the blocked held test also sets game flag 2.
  g_SystemWork->game.currentRoom = PL_ROOM_FIRE_FLAG;
  // The floor mark is set first and flag 2 is checked before the call, which shows that the held
  // test sets the flag and not the mark. The call's answer is of no interest here.
  StatFlagSet(PL_STAT_FLOOR_MARK);
  EXPECT_FALSE(GameFlagTest(2));
  PlFireHeld();
  EXPECT_TRUE(GameFlagTest(2));
}

TEST_F(IfaceTest, TheMashCounterCountsGroupsAndScalesAtLowRanks) {
  PlayerBase* p = MakePlayer();
  // Three separate trigger groups are pressed in the same frame, and the plain count adds one for
  // each. The fast count then adds 19 for the same buttons, so 3 becomes 22.
  g_PadWork.TRG = 0x1 | PlPadBit(30) | 0x4000000;
  PlMashCount();
  EXPECT_EQ(p->mashCounter, 3);
  PlMashCountFast();
  EXPECT_EQ(p->mashCounter, 3 + 1 + 18);
  p->mashCounter = 10;
  // Ranks up to 2 read the count at one and a half times, 10 as 15. The scaling is done on reading
  // and the stored count stays 10: otherwise rank 2 would scale the 15 that rank 0 had left.
  for (uint8_t rank : {0, 2, 3, 10}) {
    g_SystemWork->game.rank = rank;
    EXPECT_EQ(PlMashGet(), rank <= 2 ? 15 : 10) << int{rank};
  }
  PlMashReset();
  EXPECT_EQ(PlMashGet(), 0);
}

// The same setting means different costumes by kind: setting 2 gives 4 for kind 0, 3 for kind 2
// and 2 for kind 1. The progress bit matters for kind 0 at setting 0, where it turns costume 0
// into 1.
TEST_F(IfaceTest, TheCostumeComesFromKindAndSetting) {
  struct Case {
    uint8_t kind, setting;
    bool progress;
    uint8_t costume;
  } const cases[] = {{0, 0, false, 0}, {0, 0, true, 1},  {0, 1, false, 3}, {0, 2, false, 4}, {2, 0, false, 0},
                     {2, 1, false, 1}, {2, 2, false, 3}, {1, 2, false, 2}, {4, 1, false, 1}};
  for (const Case& c : cases) {
    SystemWorkGame& g = g_SystemWork->game;
    g.playerKind = c.kind, g.costumeChoice = c.setting, g.playerSet = 0;
    // Progress flags are counted from the top bit down, so flag 10 is 0x80000000 >> 10, or
    // 0x200000.
    g.progressFlags[0] = c.progress ? 0x80000000u >> 10 : 0;
    EXPECT_EQ(PlSelectCostume(), c.costume) << int{c.kind} << " " << int{c.setting};
    EXPECT_EQ(g.playerSet & 1, 1);
  }
  // Locked in the bonus, timed and side modes.
  g_SystemWork->sysFlags = 0x1000;
  // No row above yields 9, so getting it back proves that the stored costume was kept. Bit 0 of
  // playerSet, which every normal choice sets, must stay clear.
  g_SystemWork->game.costume = 9, g_SystemWork->game.playerSet = 0;
  EXPECT_EQ(PlSelectCostume(), 9);
  EXPECT_EQ(g_SystemWork->game.playerSet, 0);
}

TEST_F(IfaceTest, SettingTheSameKindOnlySelectsTheCostume) {
  SystemWorkGame& g = g_SystemWork->game;
  // The two characters get different values throughout, so that a swap, or a swap that should not
  // happen, shows in each number.
  g.playerKind = 0, g.playerHp = 700, g.playerHpMax = 1200, g.partnerHp = 300, g.partnerHpMax = 600;
  g.money = 50, g.otherMoney = 70, g.costumeChoice = 1, g.playerSet = 0;
  PlSetKind(0);
  EXPECT_EQ(g.playerHp, 700);
  EXPECT_EQ(g.playerHpMax, 1200);
  EXPECT_EQ(g.money, 50u);
  EXPECT_EQ(g.costume, 3);
  EXPECT_EQ(g.playerSet & 1, 1);
  // A real change of kind swaps the two maxima and the two purses. The new player does not take
  // over the partner's 300 hit points but starts at the new maximum of 600.
  PlSetKind(1);
  EXPECT_EQ(g.playerKind, 1);
  EXPECT_EQ(g.playerHpMax, 600);
  EXPECT_EQ(g.partnerHpMax, 1200);
  EXPECT_EQ(g.playerHp, 600);
  EXPECT_EQ(g.money, 70u);
  EXPECT_EQ(g.otherMoney, 50u);
  PlSetKind(0);
  EXPECT_EQ(g.partnerHp, 600);  // back to kind 0: the partner at her maximum
}

TEST_F(IfaceTest, TheWaterTableTakesThreePairsAndTheRoomLoadInstallsNone) {
  PlayerBase* p = MakePlayer();
  // The values run in order, so the checks show the layout: pair 0 starts with 1 and pair 2 ends
  // with 6. The values from 7 on lie past the three pairs.
  const int32_t six[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  PlSetWaterEffects(six);
  ASSERT_NE(p->waterEffects, nullptr);
  EXPECT_EQ(p->waterEffects->pairs[0][0], 1);
  EXPECT_EQ(p->waterEffects->pairs[2][1], 6);
  PlayerWaterEffectsSet();
  EXPECT_EQ(p->waterEffects, nullptr);
}

// ---- The partner --------------------------------------------------------------------------------

class TestPartner : public PartnerBase {
 public:
  // Only counts and leaves the base class's move out, so a test can tell whether a command moved
  // her and sees no side effects of the move.
  void Move() override { ++moves; }
  // The base class still does the work, as the tests read the stored routine and the routine
  // bytes. The count shows that the call arrived through the virtual method.
  void SetExtRoutine(EmRoutine routine) override {
    PartnerBase::SetExtRoutine(routine);
    ++extCalls;
  }
  int moves = 0;
  int extCalls = 0;
};
// BuildPartner constructs the object inside a pool slot, so a class larger than the slot would
// write into the memory after it.
static_assert(sizeof(TestPartner) <= ENEMY_UNIT_SIZE);

int BuildPartner(void* slot) {
  new (slot) TestPartner();
  return 1;
}
// Loading the module only leaves the creator in the hook; the unit is built later, when the pool
// calls the hook with a slot.
int PartnerProlog(int, ModuleRecord*) {
  EnemyCreateHook = BuildPartner;
  return 1;
}

// Supplies what a spawn of partner 1 loads: the module, whose prolog sets the creator, and the
// data and sound files of the same number.
class PartnerTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ModuleRegister("rel/pl11.rel", {PartnerProlog, nullptr, nullptr});
    Put("em/pl11.dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
    Put("em/pl11.snd", scenario_test::EmptyLinkFile());
  }
  void TearDown() override {
    // The loaded modules are freed while the base fixture is still up, so its TearDown has to come
    // last.
    RunInTask(ReadModuleFreeAll);
    PlayerTest::TearDown();
  }
  // The cast gives null when there is no partner or she is of another class, which is why the
  // tests assert on the result before using it.
  TestPartner* Spawn(const Vec4& at, float yaw) {
    const float point[4] = {at.x, at.y, at.z, 1.0f};
    EXPECT_TRUE(RunInTask([&] { PartnerSpawn(1, point, yaw); }));
    return dynamic_cast<TestPartner*>(PartnerCurrent());
  }
};

TEST_F(PartnerTest, ASpawnNearThePlayerPutsHimAheadAndHerBehind) {
  PlayerBase* p = MakePlayer();
  // The point is only 250 away along z, too close to use as it is. The player goes to 200 and she
  // to -200, and both take the given yaw. At 1000, in the next test, the point is used unchanged.
  TestPartner* partner = Spawn({0, 0, 250, 1}, 0.3f);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->id, PARTNER_ID_ESCORTED);
  EXPECT_EQ(partner->stateBits & 1u, 1u);
  EXPECT_NEAR(p->position.z, 200.0f, 1e-3f);
  EXPECT_NEAR(partner->position.z, -200.0f, 1e-3f);
  EXPECT_FLOAT_EQ(partner->rotation.y, 0.3f);
  EXPECT_FLOAT_EQ(p->rotation.y, 0.3f);
  // A second spawn does nothing while she exists.
  EXPECT_EQ(Spawn({0, 0, 5000, 1}, 0.0f), partner);
  EXPECT_NEAR(partner->position.z, -200.0f, 1e-3f);
}

TEST_F(PartnerTest, ASpawnFarAwayPlacesHerAtThePoint) {
  MakePlayer();
  TestPartner* partner = Spawn({0, 0, 1000, 1}, 1.0f);
  ASSERT_NE(partner, nullptr);
  EXPECT_FLOAT_EQ(partner->position.z, 1000.0f);
}

TEST_F(PartnerTest, HerRideSubStepIsHerOwn) {
  MakePlayer();
  EXPECT_EQ(PartnerSubStep(), 0);
  // Set while she does not exist, the value is dropped and not saved for her, so the spawn below
  // still starts at 0.
  PartnerSetSubStep(1);
  TestPartner* partner = Spawn({0, 0, 5000, 1}, 0.0f);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(PartnerSubStep(), 0) << "nothing kept without her";
  PartnerSetSubStep(1);
  EXPECT_EQ(partner->rideSubStep, 1);
  EXPECT_EQ(PartnerSubStep(), 1);
  const Vec4 delta{0, 0, 7, 0};
  EmCarrySet(partner, &delta);
  EXPECT_EQ(partner->carry.delta.z, 7.0f);
}

TEST_F(PartnerTest, CommandTwoReleasesHerAndTouchesNothingElse) {
  MakePlayer();
  TestPartner* partner = Spawn({0, 0, 1000, 1}, 0.0f);
  ASSERT_NE(partner, nullptr);
  // Marker values: a command that went on after the release would alter the mode bits or call
  // Move. Her fields are read after the release, which works only while nothing has taken the slot
  // again.
  partner->modeBits = 0x1234;
  partner->routine[1] = 9;
  PartnerCommand(2, 3);
  EXPECT_EQ(g_PartnerUnit, nullptr);
  EXPECT_FALSE(UnitIsLive(partner));
  EXPECT_EQ(partner->modeBits, 0x1234);
  EXPECT_EQ(partner->moves, 0);
}

TEST_F(PartnerTest, CommandsSetModesFlagsAndClearTheRoutines) {
  MakePlayer();
  TestPartner* partner = Spawn({0, 0, 1000, 1}, 0.0f);
  ASSERT_NE(partner, nullptr);
  // Both routines are set beforehand so that the command has something to clear. It also moves her
  // once at once, which the count shows.
  partner->partnerRoutine = partner->damageOverride = [](EnemyBase*) {};
  PartnerCommand(0, PARTNER_COMMAND_FLAG_MOVE | PARTNER_COMMAND_FLAG_MARK);
  EXPECT_TRUE(partner->modeBits & PARTNER_MODE_WAITING);
  EXPECT_TRUE(partner->modeBits & PARTNER_MODE_COMMAND_FLAG);
  EXPECT_EQ(partner->moves, 1);
  EXPECT_EQ(partner->partnerRoutine, nullptr);
  EXPECT_EQ(partner->damageOverride, nullptr);
  PartnerCommand(1, 0);
  EXPECT_FALSE(partner->modeBits & (PARTNER_MODE_WAITING | PARTNER_MODE_COMMAND_FLAG));
  EXPECT_TRUE(PartnerIsAvailable());
  // At 0 hit points she takes no command.
  g_SystemWork->game.partnerHp = 0;
  PartnerCommand(0, 0);
  EXPECT_FALSE(partner->modeBits & PARTNER_MODE_WAITING);
}

TEST_F(PartnerTest, TheExternalRoutineGoesToTheClassThatKeepsIt) {
  MakePlayer();
  TestPartner* partner = Spawn({0, 0, 1000, 1}, 0.0f);
  ASSERT_NE(partner, nullptr);
  auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  const EmRoutine routine = [](EnemyBase*) {};
  PartnerSetExtRoutine(enemy, routine);
  EXPECT_EQ(partner->extCalls, 1);
  EXPECT_EQ(partner->extRoutine, routine);
  EXPECT_EQ(partner->routine[0], 4);
  EXPECT_EQ(partner->linkedUnit.Get(), enemy);
  PartnerClearExtRoutine();
  EXPECT_EQ(partner->routine[0], 0);
  // A partner unit of another class (a bare unit of id 2) gets the routine bytes and nothing more.
  PartnerCommand(2, 0);
  auto* bare = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  bare->id = PARTNER_ID_NO_COMMANDS;
  g_PartnerUnit = bare;
  // The global holds a unit, yet PartnerCurrent answers null because the unit is not of the
  // partner class. The external routine calls must therefore not rely on partner fields here.
  EXPECT_EQ(PartnerCurrent(), nullptr);
  PartnerSetExtRoutine(enemy, routine);
  EXPECT_EQ(bare->routine[0], 4);
  PartnerClearExtRoutine();
  EXPECT_EQ(bare->routine[0], 0);
}

TEST_F(IfaceTest, EveryPartnerCallWithoutAPartnerDoesNothing) {
  MakePlayer();
  g_PartnerUnit = nullptr;
  const Vec4 point{1, 2, 3, 1};
  PartnerCommand(0, 3);
  PartnerGoTo(1, 2, 3, 4, 1);
  // The null arguments are deliberate: each call has to find that there is no partner before it
  // touches what it was given.
  PartnerSetWaitPos(nullptr, nullptr);
  PartnerSetOwnRoutine(nullptr, nullptr);
  PartnerSetExtRoutine(nullptr, nullptr);
  PartnerClearExtRoutine();
  PartnerHideAt(&point, 1);
  PartnerSetDropMotion(PlBlock{}, PlBlock{});
  PartnerSetFace(1);
  PartnerSetHands(1);
  PartnerSetLookDelay(10);
  PartnerSetWaitPoint(&point, 0.0f);
  PartnerStopVoice();
  EXPECT_FALSE(PartnerResetIfIdle());
  EXPECT_FALSE(PartnerIsFree());
  EXPECT_FALSE(PartnerIsAvailable());
  // Without a partner the answer is 0, but the no-call bit is still heeded and gives -1.
  EXPECT_EQ(PartnerCanReach(), 0);
  StatFlagSet(PL_STAT_PARTNER_NO_CALL);
  EXPECT_EQ(PartnerCanReach(), -1);
  EXPECT_EQ(PartnerCurrent(), nullptr);
}

// What the room objects read and write of the player is his own: the special state, the vault's
// not-carried mark and the carry record; another character's record holds only while its slot's serial
// does.
TEST_F(IfaceTest, TheRoomObjectsBytesAreThePlayersOwn) {
  PlayerBase* p = MakePlayer();
  PlSetSpecialState(10);
  EXPECT_EQ(p->specialState, 10);
  EXPECT_EQ(PlSpecialState(), 10);
  EXPECT_EQ(PlNotCarried(), 0);
  p->playerFlags |= PL_FLAG_CLIMBING;
  EXPECT_EQ(PlNotCarried(), 1);
  const Vec4 delta{1, 2, 3, 0};
  Vec4 got{};
  EmCarrySet(p, &delta);
  ASSERT_TRUE(EmCarryGet(p, &got));
  EXPECT_EQ(got.z, 3.0f);
  EXPECT_EQ(p->carry.carried, 1);
  p->carry.byScript = 1;
  EXPECT_EQ(EmCarriedByScript(p), 1);
  // A null delta ends the carry, and the getter then reports that there is none.
  EmCarrySet(p, nullptr);
  EXPECT_FALSE(EmCarryGet(p, &got));
  auto* other = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmCarrySet(other, &delta);
  // The output pointer may be null when the caller only wants to know whether a carry is in force.
  EXPECT_TRUE(EmCarryGet(other, nullptr));
  EXPECT_EQ(EmCarriedByScript(other), 0);
  ++other->slotSerial;  // another character in the slot
  EXPECT_FALSE(EmCarryGet(other, nullptr));
  // The partner state byte is her costume setting.
  for (uint8_t setting : {0, 1, 2}) {
    g_SystemWork->game.costumeChoice = setting;
    EXPECT_EQ(PartnerCostume(), setting);
    EXPECT_EQ(PartnerStateByte(), setting);
  }
  g_SystemWork->game.costumeChoice = 0;
}

// The enemies' calls of his hands, his second head and his rounds reach the player through the port
// the boot installs.
TEST_F(IfaceTest, TheEnemyPortReachesThePlayersHandsHeadAndRounds) {
  PlayerBase* p = MakePlayer();
  // Unbinding first makes the next install fall back to the port's least form, which answers that
  // rounds are loaded even with no weapon behind it.
  EmPlayerPortBind(nullptr);
  EmPlayerPortInstall(nullptr);
  EXPECT_TRUE(EmPlayerPortGet().PlWeaponRoundsLoaded()) << "the least form";
  PlayerPortsInstall();
  // The held weapon answers for its rounds.
  FakeWeapon weapon;
  p->weaponHolder.mainWeapon = &weapon;
  weapon.shots = 0;
  EXPECT_FALSE(EmPlayerPortGet().PlWeaponRoundsLoaded());
  weapon.shots = 3;
  EXPECT_TRUE(EmPlayerPortGet().PlWeaponRoundsLoaded());
  // The weapon is a local of this test, so the holder must let go of it before it goes out of
  // scope.
  p->weaponHolder.mainWeapon = nullptr;
  EmPlayerPortGet().PlSetHands(0, 3);
  EXPECT_STREQ(p->bodyParts.rightHand.name, "XFile\\Em\\pl00\\rh00.pmd");
  EXPECT_STREQ(p->bodyParts.leftHand.name, "XFile\\Em\\pl00\\lh03.pmd");
  // The severed head is a body node of its own, so the names of all nodes are searched instead of
  // relying on its place in the list.
  EmPlayerPortGet().PlHeadVariantSecond(0);
  bool severed = false;
  for (uint8_t i = 0; i < p->bodyParts.nodeCount; ++i)
    severed = severed || std::string(p->bodyParts.nodes[i].name).find("pl000g") != std::string::npos;
  EXPECT_TRUE(severed);
  // The port is shared by the whole program, so the player's binding is removed again for the
  // tests that follow.
  EmPlayerPortBind(nullptr);
}

TEST_F(IfaceTest, APoolTicketNamesOnlyTheUnitItWasTakenFor) {
  auto* unit = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  const uint32_t ticket = EnemyPoolTicket(unit);
  EXPECT_EQ(EnemyPoolFromTicket(ticket), unit);
  // Deleting at once frees the slot right away, so that the next Create can hand out the same
  // address. Only the serial then separates the two units, and the old ticket must not find the
  // new one.
  g_EnemyPool.SetDeleteMode(POOL_DELETE_AT_ONCE);
  g_EnemyPool.Release(unit);
  EXPECT_EQ(EnemyPoolFromTicket(ticket), nullptr);
  auto* again = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_EQ(again, unit);  // the same slot, another serial
  EXPECT_EQ(EnemyPoolFromTicket(ticket), nullptr);
  // A null unit has a ticket value of its own, which leads back to null, so callers can store a
  // ticket without testing the unit first.
  EXPECT_EQ(EnemyPoolTicket(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(EnemyPoolFromTicket(0xFFFFFFFFu), nullptr);
}

}  // namespace
}  // namespace player_iface_pl_iface_test
}  // namespace pltest
