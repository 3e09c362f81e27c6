// The character pool: its capacity and deferred deletion, the factory's ids and what it stamps on a
// unit, the live-list queries, and the per-frame pass with EmUpdate's rules.
#include "prog/enemy/pool/enemy_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "prog/enemy/hit/em_hit.h"
#include "prog/game/draw/game_draw.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/work/snd_system.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/objects/unit_refs.h"
#include "runtime/draw_fixtures.h"
#include "scenario/scenario_fixtures.h"

namespace enemy_pool_enemy_pool_test {

namespace {

using scenario_test::Bytes;

constexpr uint32_t kSystemPause = STATUS2_SYSTEM_PAUSE;

// A character that counts its moves, reads its hits once, and may release itself.
class TestUnit : public EnemyBase {
 public:
  TestUnit() { id = 0x77; }  // the factory writes the id it was asked for over this
  void Move() override {
    ++moves;
    timerSeen = hitRecord.timer;
    if (hitRecord.state & EM_HIT_PENDING) {
      ++hits;
      EmHitSetTimer(&hitRecord, 0, 30);
    }
    if (releaseSelf) g_EnemyPool.Release(this);
  }
  int moves = 0;
  int hits = 0;
  int timerSeen = -1;
  bool releaseSelf = false;
  uint8_t* dataAtConstruction = dataBlock;
};
static_assert(sizeof(TestUnit) <= ENEMY_UNIT_SIZE);

int BuildTestUnit(void* slot) {
  new (slot) TestUnit();
  return 1;
}
int Prolog(int, ModuleRecord*) {
  EnemyCreateHook = BuildTestUnit;
  return 1;
}

class EnemyPoolTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    PlayerKindCreateHook = BuildTestUnit;
  }
  void TearDown() override {
    PlayerKindCreateHook = nullptr;
    EnemyPoolClear();
    ScenarioTest::TearDown();
  }
  // Test units come from the player-kind creator (kind 2, id 0).
  static TestUnit* NewTestUnit() {
    g_SystemWork->game.playerKind = 2;
    return static_cast<TestUnit*>(g_EnemyPool.Create(EM_ID_PLAYER));
  }
  static EnemyBase* New(uint8_t id) { return static_cast<EnemyBase*>(g_EnemyPool.Create(id)); }
};

TEST_F(EnemyPoolTest, TheSixtyFirstUnitIsRefusedAndAReleasedSlotReturnsAfterTwoSweeps) {
  EXPECT_EQ(g_CharacterPool, &g_EnemyPool);
  EnemyBase* units[ENEMY_POOL_DEFAULT];
  for (EnemyBase*& u : units) ASSERT_NE(u = New(EM_ID_PLACEHOLDER), nullptr);
  EXPECT_EQ(New(EM_ID_PLACEHOLDER), nullptr);
  g_EnemyPool.Release(units[7]);
  EXPECT_TRUE(units[7]->flags & UNIT_DELETE_REQUESTED);
  EXPECT_EQ(New(EM_ID_PLACEHOLDER), nullptr);
  g_EnemyPool.Sweep();
  EXPECT_EQ(New(EM_ID_PLACEHOLDER), nullptr);
  g_EnemyPool.Sweep();
  EXPECT_EQ(New(EM_ID_PLACEHOLDER), units[7]);
}

TEST_F(EnemyPoolTest, TheFactoryStampsEveryUnitAndRefusesIdsWithoutAClass) {
  const uint32_t before = g_EnemyPool.Serial();
  EnemyBase* a = New(EM_ID_PLACEHOLDER);
  EnemyBase* door = New(0x51);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(a->serial, before);
  EXPECT_EQ(door->serial, before + 1);
  EXPECT_EQ(door->id, 0x51);
  EXPECT_EQ(a->flags, EM_FLAGS_NEW | EM_FLAG_BUILT | EM_FLAG_BUILT_2);
  EXPECT_EQ(a->setNumber, EM_SET_NONE);
  EXPECT_EQ(a->routine[0], EM_ROUTINE_INIT);
  for (uint32_t id : {0x54u, 0x62u, 0xA0u, 0xFEu}) EXPECT_EQ(New(static_cast<uint8_t>(id)), nullptr) << id;
  // The player by kind: above 5 nothing; 2 to 5 the kind's creator, whatever id it wrote.
  g_SystemWork->game.playerKind = 6;
  EXPECT_EQ(New(EM_ID_PLAYER), nullptr);
  TestUnit* t = NewTestUnit();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, EM_ID_PLAYER);
  // A refused slot stays free: the next unit takes it.
  EXPECT_EQ(g_EnemyPool.UnitAt(2), t);
  // Serial numbers carry on in the next room.
  EnemyPoolInit(10);
  EXPECT_EQ(New(EM_ID_PLACEHOLDER)->serial, before + 3);
}

TEST_F(EnemyPoolTest, AModuleCharacterGetsItsDataBlockAndTheIdItWasBuiltFor) {
  ModuleRegister("rel/em1c.rel", {Prolog, nullptr, nullptr});
  Put("em/em1c.dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
  Put("em/em1c.snd", scenario_test::EmptyLinkFile());
  EnemyBase* unit = nullptr;
  ASSERT_TRUE(RunInTask([&] { unit = New(0x1C); }));
  ASSERT_NE(unit, nullptr);
  auto* t = static_cast<TestUnit*>(unit);
  EXPECT_EQ(t->id, 0x1C);
  ASSERT_NE(t->dataBlock, nullptr);
  EXPECT_EQ(t->dataAtConstruction, t->dataBlock);
  EXPECT_EQ(t->ownDataBlock, t->dataBlock);
  EXPECT_EQ(t->dataBlock, ReadModuleFind(0x1C)->data);
  // A module whose data cannot be read builds nothing and leaves its slot free.
  EnemyBase* none = unit;
  ASSERT_TRUE(RunInTask([&] { none = New(0x1D); }));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(UnitSlotIsFree(g_EnemyPool.UnitAt(1)));
  RunInTask(ReadModuleFreeAll);
  TagBlockFilesClear();
  ModuleRegistryClear();
}

TEST_F(EnemyPoolTest, ReleasesAndTheLiveListQueries) {
  EnemyBase* first = New(0x51);
  EnemyBase* second = New(0x51);
  EnemyBase* other = New(EM_ID_PLACEHOLDER);
  // Create pushes at the head: the latest matching unit is found first.
  EXPECT_EQ(g_EnemyPool.FindById(0x51, nullptr), second);
  EXPECT_EQ(g_EnemyPool.FindById(0x51, second), first);
  EXPECT_EQ(g_EnemyPool.FindById(0x51, first), nullptr);
  EXPECT_FALSE(g_EnemyPool.AnyStateBit0());
  EmFlagSet(other, 0);
  EXPECT_TRUE(g_EnemyPool.AnyStateBit0());
  EXPECT_EQ(g_EnemyPool.Release(first), 1);
  const uint32_t flags = first->flags;
  EXPECT_EQ(g_EnemyPool.Release(first), 0);  // no longer live: nothing happens
  EXPECT_EQ(first->flags, flags);
  EXPECT_EQ(g_EnemyPool.Release(nullptr), 0);
  EXPECT_EQ(g_EnemyPool.Release(reinterpret_cast<BaseObject*>(0x1000)), 0);
  EXPECT_EQ(g_EnemyPool.Release(g_EnemyPool.UnitAt(30)), 0);  // a slot never built stays free
  EXPECT_TRUE(UnitSlotIsFree(g_EnemyPool.UnitAt(30)));
  EXPECT_EQ(g_EnemyPool.FindById(0x51, nullptr), second);
  TestUnit* player = NewTestUnit();
  g_EnemyPool.ReleaseAllButPlayer();
  EXPECT_EQ(g_EnemyPool.LiveHead(), player);
  EXPECT_EQ(player->next, nullptr);
}

TEST_F(EnemyPoolTest, StateBitsAndTheCommonFamily) {
  EnemyBase* u = New(EM_ID_PLACEHOLDER);
  EmFlagSet(u, 31);
  EXPECT_EQ(u->stateBits, 0x80000000u);
  EmFlagSet(u, 33);  // wraps to bit 1
  EXPECT_EQ(u->stateBits, 0x80000002u);
  EXPECT_EQ(EmFlagTest(u, 1), 1);
  EmFlagClear(u, 63);
  EXPECT_EQ(EmFlagTest(u, 31), 0);
  for (uint32_t id : {0x10u, 0x20u, 0x40u, 0x4Fu}) EXPECT_TRUE(EmIsCommonFamily(id)) << id;
  for (uint32_t id : {0x0Fu, 0x21u, 0x3Fu, 0x4Bu, 0x4Eu, 0x50u}) EXPECT_FALSE(EmIsCommonFamily(id)) << id;
  u->ClearDropItem();
  EXPECT_EQ(u->dropItem[0], -1);
  // The trigger areas count a unit that is live, drawn and active with hit points.
  u->hp = 1;
  EXPECT_FALSE(EvtUnitEligible(u));
  u->flags |= UNIT_DATA_BOUND;
  EXPECT_TRUE(EvtUnitEligible(u));
  u->hp = 0;
  EXPECT_FALSE(EvtUnitEligible(u));
}

TEST_F(EnemyPoolTest, ThePassSkipsThePlayerAndHeldUnitsAndMeasuresFlatDistances) {
  TestUnit* player = NewTestUnit();
  TestUnit* a = NewTestUnit();
  TestUnit* partner = NewTestUnit();
  g_PlayerUnit = player;
  g_PartnerUnit = partner;
  player->position = {100, 0, 0, 1};
  a->position = {100, 5000, 300, 1};
  g_EnemyPool.MoveAll();
  EXPECT_EQ(player->moves, 0);
  EXPECT_EQ(a->moves, 1);
  EXPECT_EQ(partner->moves, 1);
  EXPECT_FLOAT_EQ(a->playerDist2, 90000.0f);  // height is not counted
  EXPECT_EQ(a->partnerDist2, EM_FAR_DISTANCE2);
  EXPECT_TRUE(PlayerExists());
  EXPECT_EQ(PlayerHitRecord(), &player->hitRecord);

  g_SystemWork->room.gameFlags = GAME_FLAG_PARTNER_HELD;  // the partner is held
  g_EnemyPool.MoveAll();
  EXPECT_EQ(partner->moves, 1);
  EXPECT_EQ(a->moves, 2);
  g_SystemWork->room.gameFlags = GAME_FLAG_PARTNER_ONLY;  // only the partner moves
  g_EnemyPool.MoveAll();
  EXPECT_EQ(partner->moves, 2);
  EXPECT_EQ(a->moves, 2);
  g_PartnerUnit = nullptr;  // and with none, nobody does; the sweep still runs
  g_EnemyPool.Release(a);
  g_EnemyPool.MoveAll();
  EXPECT_TRUE(a->flags & UNIT_DELETING);
  g_SystemWork->room.gameFlags = 0;
  g_PlayerUnit = nullptr;
}

TEST_F(EnemyPoolTest, TheSystemPauseMovesOnlyPauseRunners) {
  TestUnit* runner = NewTestUnit();
  TestUnit* other = NewTestUnit();
  runner->SetPauseRun(1);
  g_SystemWork->game.status2 = kSystemPause;
  g_EnemyPool.MoveAll();
  g_SystemWork->game.status2 = 0;
  EXPECT_EQ(runner->moves, 1);
  EXPECT_EQ(other->moves, 0);
}

TEST_F(EnemyPoolTest, WhatFollowsAMoveHappensOnlyToAUnitStillLive) {
  TestUnit* stays = NewTestUnit();
  TestUnit* goes = NewTestUnit();
  goes->releaseSelf = true;
  for (TestUnit* t : {stays, goes}) {
    t->flags |= EM_FLAG_ON_PLATFORM;
    t->motion.current.soundCue = 3;
    t->position = {10, 20, 30, 1};
    t->prevPosition = {0, 0, 0, 1};
    t->factors[0] = 0.5f;
  }
  g_EnemyPool.MoveAll();
  EXPECT_EQ(goes->moves, 1);
  EXPECT_TRUE(goes->flags & EM_FLAG_ON_PLATFORM);
  EXPECT_EQ(goes->motion.current.soundCue, 3);
  EXPECT_EQ(goes->prevPosition.x, 0.0f);
  EXPECT_EQ(goes->factors[0], 0.5f);
  EXPECT_FALSE(stays->flags & EM_FLAG_ON_PLATFORM);
  EXPECT_EQ(stays->motion.current.soundCue, 0);
  EXPECT_EQ(stays->prevPosition.x, 10.0f);
  EXPECT_EQ(stays->factors[0], 1.0f);
  g_EnemyPool.MoveAll();
  EXPECT_EQ(goes->moves, 1);  // off the live list
}

TEST_F(EnemyPoolTest, AMotionSoundCuePlaysTheUnitsEnemySoundFollowingTheUnit) {
  // The enemy bank of character id 0: a list of one (silent) sound, and record 2 (cue 3) playing it
  // with its pan taken from the source's direction, so that the sound is tracked.
  SndResetWork();
  Put("ogg/em/em00_prog.out.lst", Bytes{'"', 'x', '.', 'o', 'g', 'g', '"', ',', '0', ',', '\n'});
  SndLoadListEnemy(0);
  SndSeParam records[3] = {};
  records[2].entry = 12;
  records[2].volume = records[2].volume2 = 100;
  records[2].pan = records[2].pan2 = -1;
  records[2].profile = -1;
  uint32_t capacity = 0;
  std::memcpy(SndPartDestination(SND_CAT_ENEMY, 0xfff4, sizeof records, &capacity), records, sizeof records);
  SndBankReady(SND_CAT_ENEMY, 0, 0);
  TestUnit* u = NewTestUnit();
  u->motion.current.soundCue = 3;
  g_EnemyPool.MoveAll();
  const SndActiveEntry& e = g_SndWork.room.active[0];
  EXPECT_EQ(e.category, SND_CAT_ENEMY);
  EXPECT_EQ(e.index, 2);
  EXPECT_EQ(e.trackedFlags, &u->flags) << "the unit is the sound's owner";
  EXPECT_EQ(e.follow, &u->position.x);
  SndRequestQueueClear();
  SndReleaseListsEnemy();
  std::memset(static_cast<void*>(&g_SndTables), 0, sizeof g_SndTables);
  SndResetWork();
}

TEST_F(EnemyPoolTest, AHitIsDeliveredOnceAndItsTimerRunsBeforeTheMove) {
  TestUnit* victim = NewTestUnit();
  const Vec4 at{0, 0, 0, 1};
  EmHitSet(&victim->hitRecord, 0, EM_HIT_POST_TIMER, 5, &at, 0, nullptr);
  for (int i = 0; i < 5; ++i) g_EnemyPool.MoveAll();
  EXPECT_EQ(victim->hits, 1);
  EXPECT_EQ(victim->timerSeen, 26);  // 30, ticked once before each of the four later moves
  EXPECT_TRUE(EmHitIsActive(&victim->hitRecord));
  EXPECT_FALSE(EmUnitDying(victim));
  victim->hp = 0;
  victim->routine[0] = EM_ROUTINE_DYING;
  EXPECT_TRUE(EmUnitDying(victim));
}

}  // namespace

namespace {

TEST_F(EnemyPoolTest, PlannersTakeTheirTurnsInTheOrderTheUnitsAreStored) {
  EnemyBase* units[3];
  for (EnemyBase*& u : units) {
    ASSERT_NE(u = New(EM_ID_PLACEHOLDER), nullptr);
    u->route.planner = 1;
  }
  ASSERT_EQ(g_EnemyPool.LiveHead(), units[2]) << "the live list runs from the latest unit";
  EnemyBase* idle = New(EM_ID_PLACEHOLDER);  // stored fourth, plans nothing
  for (int frame = 0; frame < 7; ++frame) {
    g_EnemyPool.MoveAll();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RouteIsOthersTurn(units[i]), i == frame % 3 ? 0 : 1) << frame << " " << i;
    EXPECT_EQ(RouteIsOthersTurn(idle), 1);
  }
}

// The player, the partner and another character, each standing at x.
class PoolVisitTest : public EnemyPoolTest {
 protected:
  void SetUp() override {
    EnemyPoolTest::SetUp();
    for (EnemyBase*& u : units_) {
      u = New(EM_ID_PLACEHOLDER);
      u->flags |= UNIT_DATA_BOUND | UNIT_SKELETON;
      u->shading.flags = SHADING_TAKES_PART;
    }
    g_PlayerUnit = units_[0];
    g_PartnerUnit = units_[1];
    units_[2]->lightGroup = 3;
  }
  void TearDown() override {
    g_PlayerUnit = g_PartnerUnit = nullptr;
    SarAreaClear();
    EnemyPoolTest::TearDown();
  }
  EnemyBase* units_[3] = {};
};

TEST_F(PoolVisitTest, TheFrameDrawSeesTheLiveCharactersWithTheirRolesAndLightGroups) {
  std::vector<DrawCandidate> seen;
  EnemyPoolDrawVisit([](const DrawCandidate& u, void* out) { static_cast<std::vector<DrawCandidate>*>(out)->push_back(u); },
                     &seen);
  ASSERT_EQ(seen.size(), 3u);
  const uint8_t roles[3] = {DRAW_ROLE_PLAYER, DRAW_ROLE_PARTNER, DRAW_ROLE_OTHER};
  for (int i = 0; i < 3; ++i) {
    const DrawCandidate& c = seen[2 - i];  // the live list runs from the latest unit
    EXPECT_EQ(c.model, static_cast<ModelObject*>(units_[i]));
    EXPECT_EQ(c.flags, units_[i]->flags);
    EXPECT_EQ(c.role, roles[i]);
    EXPECT_EQ(c.lightGroup, i == 2 ? 3 : 0xFFFF);
  }
  // A released character is no longer drawn.
  g_EnemyPool.Release(units_[2]);
  seen.clear();
  EnemyPoolDrawVisit([](const DrawCandidate& u, void* out) { static_cast<std::vector<DrawCandidate>*>(out)->push_back(u); },
                     &seen);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PoolVisitTest, TheFrameDrawRegistersADrawableCharacter) {
  EnemyBase* u = units_[2];
  u->drawClass = 6;  // the class drawn without a depth test of its centre
  u->drawBucket = 0;
  g_SystemWork->stopFlags = 0;
  GameFrameDraw();
  EXPECT_EQ(u->drawSlot, 1);
  EXPECT_EQ(u->drawBucket, 14);
  // Under the stop flag of the other characters it is left alone.
  u->drawBucket = 0;
  g_SystemWork->stopFlags = STOP_OTHERS;
  GameFrameDraw();
  EXPECT_EQ(u->drawBucket, 0);
  g_SystemWork->stopFlags = 0;
}

TEST_F(PoolVisitTest, TheAreaShadingReachesTheCharactersOfThePool) {
  drawtest::BoxAreas boxes;
  std::vector<uint8_t> block(SAR_HEADER_SIZE + SAR_ENTRY_SIZE, 0);
  DwrStoreLE32(block.data(), 1);
  uint8_t* e = block.data() + SAR_HEADER_SIZE;
  e[2] = 4;  // the player's index
  e[3] = 5;  // other characters'
  e[57] = 6;  // the partner's
  e[56] = 50;  // to half
  drawtest::BoxShape(e + 4, -100, 100, 0, 1000, -100, 100);
  ASSERT_EQ(SarAreaSet(block.data(), static_cast<uint32_t>(block.size())), ROOM_BLOCK_TAKEN);
  EnemyBase* released = New(EM_ID_PLACEHOLDER);
  released->shading.flags = SHADING_TAKES_PART;
  g_EnemyPool.Release(released);
  EnemyBase* outside = New(EM_ID_PLACEHOLDER);
  outside->shading.flags = SHADING_TAKES_PART;
  outside->position = Vec4{500, 0, 0, 1};
  SarAreaUpdate();
  const int32_t indexes[3] = {4, 6, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(units_[i]->shading.index, indexes[i]) << i;
    EXPECT_FLOAT_EQ(units_[i]->shading.factor, 0.85f) << i;
    EXPECT_TRUE(units_[i]->shading.flags & SHADING_ACTIVE) << i;
  }
  EXPECT_EQ(released->shading.index, 0) << "a released character is not shaded";
  EXPECT_FLOAT_EQ(released->shading.factor, 1.0f);
  EXPECT_EQ(outside->shading.index, 0);
  EXPECT_FALSE(outside->shading.flags & SHADING_ACTIVE);
}

}  // namespace

}  // namespace enemy_pool_enemy_pool_test
