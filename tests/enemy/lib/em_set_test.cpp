// Placements: an 8,192-byte list built here taken into the table, the room's characters created from
// it over two visits, the kill arrays and counters, one entry and an entry built by a script, the ids
// that take the pool's last slots.
#include "prog/enemy/lib/em_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "enemy/enemy_fixtures.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/stage/stage.h"

namespace enemy_lib_em_set_test {

namespace {

using enemy_test::Bytes;
using enemy_test::EnemyTest;

// A module character that counts its moves and notes the order of the pass.
class OrderUnit : public EnemyBase {
 public:
  // The spawn itself runs one Move, so a unit enters the order list on creation as well as on
  // every later pass it takes part in.
  void Move() override {
    ++moves;
    Order().push_back(this);
  }
  // One list shared by all units, outliving each test. It holds plain pointers into the pool's
  // slots, so it has to be cleared before a pass whose order is checked.
  static std::vector<EnemyBase*>& Order() {
    static std::vector<EnemyBase*> order;
    return order;
  }
  int moves = 0;
};
// Constructs the unit in the slot's own memory, so OrderUnit has to fit a pool slot. The 1 reports
// a unit built.
int BuildOrderUnit(void* slot) {
  new (slot) OrderUnit();
  return 1;
}
// The prolog only leaves its creator in the global hook. Three modules share it, so ids 0x21, 0x25
// and 15 all build an OrderUnit.
int OrderProlog(int, ModuleRecord*) {
  EnemyCreateHook = BuildOrderUnit;
  return 1;
}

// A module character whose set-up fails: it releases itself in its first Move.
class FailingUnit : public EnemyBase {
 public:
  void Move() override { g_EnemyPool.ReleaseNow(this); }
};
int FailingProlog(int, ModuleRecord*) {
  EnemyCreateHook = [](void* slot) {
    new (slot) FailingUnit();
    return 1;
  };
  return 1;
}

// The defaults describe an entry that spawns in the tests' room, 0x105. A test changes just the
// field it is about.
struct Placement {
  uint8_t state = EM_SET_STATE_ENABLED, id = 0x21, variant = 0, startKind = 0;
  uint32_t flags = 0;
  int16_t hp = 300;
  uint8_t behaviour = 0;
  int16_t position[3] = {0, 0, 0};
  int16_t rotation[3] = {0, 0, 0};
  uint16_t room = 0x105;
  int16_t territory = 0;
};

// Overwrites the fields of entry n in the caller's buffer. There is no bounds check: n has to lie
// within the list's size.
void Write(Bytes& list, uint32_t n, const Placement& e) {
  uint8_t* p = list.data() + EM_SET_ENTRY_SIZE * n;
  p[EM_SET_ENTRY_STATE] = e.state, p[EM_SET_ENTRY_ID] = e.id, p[EM_SET_ENTRY_VARIANT] = e.variant;
  p[EM_SET_ENTRY_START_KIND] = e.startKind, p[EM_SET_ENTRY_BEHAVIOUR] = e.behaviour;
  DwrStoreLE32(p + EM_SET_ENTRY_FLAGS, e.flags);
  // The signed fields go through uint16_t, which keeps their bit pattern: a position of -5 is
  // stored as 0xFFFB.
  DwrStoreLE16(p + EM_SET_ENTRY_HP, static_cast<uint16_t>(e.hp));
  for (int i = 0; i < 3; ++i) {
    DwrStoreLE16(p + EM_SET_ENTRY_POSITION + 2 * i, static_cast<uint16_t>(e.position[i]));
    DwrStoreLE16(p + EM_SET_ENTRY_ROTATION + 2 * i, static_cast<uint16_t>(e.rotation[i]));
  }
  DwrStoreLE16(p + EM_SET_ENTRY_ROOM, e.room);
  DwrStoreLE16(p + EM_SET_ENTRY_TERRITORY, static_cast<uint16_t>(e.territory));
}

class EmSetTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    // Id 15 is 0x0f and its module is looked up under the pl name, not em.
    for (const char* name : {"rel/em21.rel", "rel/em25.rel", "rel/pl0f.rel"})
      ModuleRegister(name, {OrderProlog, nullptr, nullptr});
    ModuleRegister("rel/em24.rel", {FailingProlog, nullptr, nullptr});
    // Each module needs its data files too: the factory builds nothing for a module whose data
    // cannot be read.
    for (const char* data : {"em/em21", "em/em25", "em/pl0f", "em/em24"}) {
      Put(std::string(data) + ".dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
      Put(std::string(data) + ".snd", scenario_test::EmptyLinkFile());
    }
    OrderUnit::Order().clear();
  }
  void TearDown() override {
    RunInTask(ReadModuleFreeAll);
    TagBlockFilesClear();
    ModuleRegistryClear();
    EnemyTest::TearDown();
  }
  // The list through the stage's placement-list check.
  static void Take(const Bytes& list) {
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(EnemySetListAccept(list.data(), static_cast<uint32_t>(list.size()), g_SystemWork->game.enemySet, "list"));
  }
  // Reads the game's table, which the spawns update. The test's own list keeps the state bytes it
  // was written with.
  uint8_t State(int n) const { return g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE]; }
  // A room change: the pool made anew, the entries' created bits cleared.
  void NextVisit() {
    // Remaking the pool ends every unit of the earlier visit, so pointers found before this call
    // must not be used after it.
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    EmSetEntriesResetCreated();
  }
};

TEST_F(EmSetTest, TheRoomsEntriesSpawnOverTwoVisits) {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Placement here;
  here.position[0] = 123, here.position[1] = -5, here.position[2] = 400;
  here.rotation[1] = 8192;  // a quarter turn
  here.territory = 7;
  here.variant = 3, here.startKind = 12, here.flags = 0x80000040, here.behaviour = 2;
  Write(list, 3, here);
  // This entry and the next two differ from the first in one field each, so each isolates one
  // reason not to spawn.
  Placement elsewhere = here;
  elsewhere.room = 0x106;
  Write(list, 4, elsewhere);
  Placement disabled = here;
  disabled.state = 0;
  Write(list, 5, disabled);
  Placement empty = here;
  empty.id = 0;
  Write(list, 6, empty);
  Take(list);
  // The player stands 300 from the entry along z, with the same x. The squared distance is 90000;
  // the height difference of 50 would make it 92500 if it counted.
  NewPlayer()->position = Vec4{1230, 0, 4000 + 300, 1};

  ASSERT_TRUE(RunInTask(EmSpawnRoomSet));
  // Bit 0 is enabled, bit 1 created this visit, and the bits from 2 up count visits. So 0x07 is
  // enabled, created, one visit.
  EXPECT_EQ(State(3), 0x07);
  EXPECT_EQ(State(4), EM_SET_STATE_ENABLED) << "another room's entry";
  EXPECT_EQ(State(5), 0);
  EXPECT_EQ(State(6), EM_SET_STATE_ENABLED);
  auto* u = static_cast<OrderUnit*>(EmFindBySetNo(3));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(EmFindBySetNo(4), nullptr);
  EXPECT_EQ(u->moves, 1) << "initialised in the frame of its creation";
  EXPECT_EQ(u->id, 0x21);
  EXPECT_EQ(u->variant, 3);
  EXPECT_EQ(u->startKind, 12);
  EXPECT_EQ(u->placeFlags, 0x80000040u);
  EXPECT_EQ(u->behaviourKind, 2);
  EXPECT_EQ(u->hp, 300);
  EXPECT_EQ(u->hpMax, 300);
  // Positions are stored in tenths of the world's scale: 123 becomes 1230 and -5 becomes -50. The
  // territory is stored in thousands, 7 becoming 7000.
  EXPECT_FLOAT_EQ(u->position.x, 1230.0f);
  EXPECT_FLOAT_EQ(u->position.y, -50.0f);
  EXPECT_FLOAT_EQ(u->homePosition.z, 4000.0f);
  EXPECT_EQ(u->homePosition.w, 1.0f);
  // 32768 units make a full turn, so 8192 gives half of pi.
  EXPECT_NEAR(u->rotation.y, 1.5707964f, 1e-6f);
  EXPECT_FLOAT_EQ(u->territoryRadius, 7000.0f);
  EXPECT_EQ(u->setNumber, 3);
  EXPECT_FLOAT_EQ(u->playerDist2, 90000.0f);
  EXPECT_EQ(u->partnerDist2, EM_FAR_DISTANCE2);
  EXPECT_EQ(EmGetSetEntry(u), g_SystemWork->game.enemySet[3]);
  // The same visit never makes it again; the next one does, and counts it.
  ASSERT_TRUE(RunInTask(EmSpawnRoomSet));
  EXPECT_EQ(EmFindBySetNo(3), u);
  NextVisit();
  EXPECT_EQ(State(3), 0x05);
  ASSERT_TRUE(RunInTask(EmSpawnRoomSet));
  // The count goes from 1 to 2: 0x05 becomes 0x0B. It stops there, as the third visit leaves the
  // same value.
  EXPECT_EQ(State(3), 0x0B);
  NextVisit();
  ASSERT_TRUE(RunInTask(EmSpawnRoomSet));
  EXPECT_EQ(State(3), 0x0B);
  // The other room's entry is not touched by the flag setter either.
  EXPECT_NE(EmSetEntrySetFlag(4, 0), nullptr);
  // The setter returned the entry yet changed nothing, so a non-null result does not prove that
  // the flag was set.
  EXPECT_EQ(State(4), EM_SET_STATE_ENABLED);
  EmSetEntrySetFlag(3, 0);
  EXPECT_EQ(EmSetEntryIsEnabled(3), 0);
  EXPECT_EQ(EmSetEntrySetFlag(300, 1), nullptr);
  EXPECT_EQ(EmSetEntryGetType(3), 0x21);
  EXPECT_EQ(EmSetEntryGetType(255), EM_SET_NONE);
  EXPECT_EQ(EmSetEntryGetType(-1), EM_SET_NONE);
}

TEST_F(EmSetTest, KilledEntriesStayDeadButForTheUncheckedSpawn) {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Write(list, 0, Placement{});
  Write(list, 9, Placement{});
  Take(list);
  // List -1 stands for the current list. The entries 0 and 9 are otherwise alike, so the kill bit
  // alone decides between them.
  EmSetKillBitSet(9, -1);
  ASSERT_TRUE(RunInTask(EmSpawnRoomSet));
  EXPECT_NE(EmFindBySetNo(0), nullptr);
  EXPECT_EQ(EmFindBySetNo(9), nullptr);
  EnemyBase* unit = nullptr;
  // With 1 as second argument the kill bit refuses the spawn; with 0 it is passed over, though the
  // created bit still counts.
  ASSERT_TRUE(RunInTask([&] { unit = EmSpawnSetEntry(9, 1); }));
  EXPECT_EQ(unit, nullptr);
  ASSERT_TRUE(RunInTask([&] { unit = EmSpawnSetEntry(9, 0); }));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->setNumber, 9);
  // Not again while it lives, nor once created this visit.
  ASSERT_TRUE(RunInTask([&] { unit = EmSpawnSetEntry(9, 0); }));
  EXPECT_EQ(unit, nullptr);
  // The unchecked spawn needs no enabled bit.
  Placement off;
  off.state = 0;
  Write(list, 12, off);
  // Taking the list again replaces the whole table, so entries 0 and 9 also go back to their
  // unspawned state.
  Take(list);
  ASSERT_TRUE(RunInTask([&] { unit = EmSpawnSetEntry(12, 1); }));
  EXPECT_NE(unit, nullptr);
  ASSERT_TRUE(RunInTask([&] { unit = EmSpawnSetEntry(255, 0); }));
  EXPECT_EQ(unit, nullptr) << "255 is no entry";
}

TEST_F(EmSetTest, Ids15And0x25TakeTheLastSlotsAndMoveLast) {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Placement a;
  a.id = 0x25;
  Write(list, 0, a);
  Placement b;
  b.id = 15;
  Write(list, 1, b);
  Write(list, 2, Placement{});
  Take(list);
  ASSERT_TRUE(RunInTask(EmSpawnRoomSet));
  EnemyBase* first = EmFindBySetNo(0);
  EnemyBase* second = EmFindBySetNo(1);
  EnemyBase* plain = EmFindBySetNo(2);
  ASSERT_TRUE(first && second && plain);
  // These ids fill the pool from its end, in order of creation, while the plain unit takes the
  // first free slot from the front.
  EXPECT_EQ(first, g_EnemyPool.UnitAt(ENEMY_POOL_DEFAULT - 1));
  EXPECT_EQ(second, g_EnemyPool.UnitAt(ENEMY_POOL_DEFAULT - 2));
  EXPECT_EQ(plain, g_EnemyPool.UnitAt(0));
  // Drops the moves noted while the three were being spawned, leaving only the pass below.
  OrderUnit::Order().clear();
  g_EnemyPool.MoveAll();
  ASSERT_EQ(OrderUnit::Order().size(), 3u);
  EXPECT_EQ(OrderUnit::Order()[0], plain);
  // New units normally go to the head of the live list, which would put the second before the
  // first. Here they keep their creation order behind the plain unit.
  EXPECT_EQ(OrderUnit::Order()[1], first);
  EXPECT_EQ(OrderUnit::Order()[2], second);
}

TEST_F(EmSetTest, AScriptsEntryAndAFullPool) {
  // State and room stay zero: a script's entry needs neither the enabled bit nor the current room
  // to spawn.
  uint8_t entry[EM_SET_ENTRY_SIZE] = {};
  entry[EM_SET_ENTRY_ID] = 0x21;
  DwrStoreLE16(entry + EM_SET_ENTRY_POSITION, 10);
  EnemyBase* u = nullptr;
  ASSERT_TRUE(RunInTask([&] { u = EmSpawnFromEntry(entry); }));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(entry[EM_SET_ENTRY_STATE], EM_SET_STATE_SCRIPTED);
  EXPECT_EQ(u->setNumber, EM_SET_NONE);
  EXPECT_EQ(EmGetSetEntry(u), nullptr);
  EXPECT_FLOAT_EQ(u->position.x, 100.0f);
  // A full pool: null, and the entry as it was.
  EnemyPoolInit(1);
  enemy_test::Plain(0x51);
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Write(list, 7, Placement{});
  Take(list);
  ASSERT_TRUE(RunInTask([&] { u = EmSpawnSetEntry(7, 0); }));
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(State(7), EM_SET_STATE_ENABLED);
  // The first spawn marked the entry as scripted. Zero it again, or an unwanted write of that mark
  // would go unnoticed.
  entry[EM_SET_ENTRY_STATE] = 0;
  ASSERT_TRUE(RunInTask([&] { u = EmSpawnFromEntry(entry); }));
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(entry[EM_SET_ENTRY_STATE], 0);
}

TEST_F(EmSetTest, ACharacterItsSetUpReleasedIsNoSpawn) {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Placement failing;
  failing.id = 0x24;
  Write(list, 0, failing);
  Take(list);
  // A non-null start value, never dereferenced, shows that the null below came from the call.
  EnemyBase* u = reinterpret_cast<EnemyBase*>(1);
  ASSERT_TRUE(RunInTask([&] { u = EmSpawnSetEntry(0, 0); }));
  EXPECT_EQ(u, nullptr);
  // ReleaseNow frees the slot at once, where Release needs two sweeps.
  EXPECT_TRUE(UnitSlotIsFree(g_EnemyPool.UnitAt(0)));
}

TEST_F(EmSetTest, KillBitsFromTheTopBitTheCountersAndNoList) {
  SystemWorkGame& g = g_SystemWork->game;
  g.enemySetList = 2;
  EmSetKillBitSet(0, -1);
  // Entry n is bit 0x80000000 >> (n % 32) of word n / 32 in its list's block. Entry 33 is thus
  // 0x40000000 in word 1, and entry 255 is 0x1 in word 7.
  EXPECT_EQ(g.enemyKillBits[2 * EM_KILL_WORDS], 0x80000000u);
  EmSetKillBitSet(33, 5);
  EXPECT_EQ(g.enemyKillBits[5 * EM_KILL_WORDS + 1], 0x40000000u);
  EXPECT_EQ(EmSetIsKilled(33, 5), 1);
  // The current list is 2, so a kill recorded in list 5 does not show in it.
  EXPECT_EQ(EmSetIsKilled(33, -1), 0);
  EnemyBase* loose = enemy_test::Plain(0x51);  // no entry: bit 255
  EmRecordKill(loose);
  EXPECT_EQ(g.enemyKillBits[2 * EM_KILL_WORDS + 7], 0x1u);
  EXPECT_FALSE(loose->flags & EM_FLAG_BUILT_2);
  // Lists 0 to 18 only: -1 and 19 set and test nothing.
  for (int8_t none : {int8_t{-1}, int8_t{19}}) {
    g.enemySetList = none;
    // The samples are the table's first word, the first and last words of list 18, and the first
    // word of list 2, current until now.
    const uint32_t before[4] = {g.enemyKillBits[0], g.enemyKillBits[8 * 18], g.enemyKillBits[151], g.enemyKillBits[16]};
    EmSetKillBitSet(4, -1);
    EmRecordKill(loose);
    EXPECT_EQ(EmSetIsKilled(0, -1), 0) << int(none);
    EXPECT_EQ(g.enemyKillBits[0], before[0]);
    EXPECT_EQ(g.enemyKillBits[8 * 18], before[1]);
    EXPECT_EQ(g.enemyKillBits[151], before[2]);
    EXPECT_EQ(g.enemyKillBits[16], before[3]);
  }
  EmSetKillBitSet(1, 19);
  EXPECT_EQ(EmSetIsKilled(1, 19), 0);
  // Both counters stop at 9999: the chapter's reaches it on the first call and stays on the
  // second, the total never moves.
  g.chapterKills = 9998, g.totalKills = 9999;
  EmCountKill();
  EmCountKill();
  EXPECT_EQ(g.chapterKills, 9999u);
  EXPECT_EQ(g.totalKills, 9999u);
  // The loose character has no entry, and looking for 255 must not find it.
  EXPECT_EQ(EmFindBySetNo(255), nullptr);
  EXPECT_EQ(EmSetNoLiveUnit(255), 1);
}

}  // namespace

}  // namespace enemy_lib_em_set_test
