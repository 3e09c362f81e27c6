// Actor handles: the neutral answers of a handle that is not live (every accessor), a slot reused by
// another character is not reached by the old handle, binding through placements and the area
// selector, and the script operations dispatched by character kind.
#include "prog/enemy/actor/actor_enemy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "enemy/actor/actor_fixtures.h"

namespace enemy_actor_actor_handle_test {

namespace {

using actor_test::ActorHandleTest;
using actor_test::ScriptUnit;

// Every query, with its neutral answer.
struct QueryRow {
  const char* name;
  // Answers come back as double so that flags, counts, pointers tested against null and floats can
  // share one table and one comparison.
  std::function<double(const ActorHandle*)> ask;
  // The value a handle that is not live must give. It is 0 in each row but the squared player
  // distance, where 0 could be a real answer and -1 could not.
  double neutral;
};

// The table is asked twice: through a live handle, where each row must differ from its neutral
// value, and through dead ones, where it must equal it. A new row therefore needs Busy to give its
// field a value other than the neutral one, as routine bytes 3 and 4 do for ActorTestRoutine.
std::vector<QueryRow> Queries() {
  return {
      {"ActorIsLive", [](const ActorHandle* h) { return ActorIsLive(h); }, 0},
      {"ActorGet", [](const ActorHandle* h) { return ActorGet(h) != nullptr; }, 0},
      {"ActorIsActive", [](const ActorHandle* h) { return ActorIsActive(h); }, 0},
      {"ActorTestFlag2", [](const ActorHandle* h) { return ActorTestFlag2(h); }, 0},
      {"ActorTestFlag20", [](const ActorHandle* h) { return ActorTestFlag20(h); }, 0},
      {"ActorTestFlags", [](const ActorHandle* h) { return ActorTestFlags(h, 0x1000); }, 0},
      {"ActorHitIsActive", [](const ActorHandle* h) { return ActorHitIsActive(h); }, 0},
      {"ActorIsPauseRun", [](const ActorHandle* h) { return ActorIsPauseRun(h); }, 0},
      {"ActorTestRoutine", [](const ActorHandle* h) { return ActorTestRoutine(h, 3, 4); }, 0},
      {"ActorGetHp", [](const ActorHandle* h) { return ActorGetHp(h); }, 0},
      {"ActorGetMaxHp", [](const ActorHandle* h) { return ActorGetMaxHp(h); }, 0},
      {"ActorGetVariant", [](const ActorHandle* h) { return ActorGetVariant(h); }, 0},
      {"ActorGetMode", [](const ActorHandle* h) { return ActorGetMode(h); }, 0},
      {"ActorGetParam", [](const ActorHandle* h) { return ActorGetParam(h); }, 0.0},
      {"ActorTestFlag", [](const ActorHandle* h) { return ActorTestFlag(h, 7); }, 0},
      {"ActorTestStatus", [](const ActorHandle* h) { return ActorTestStatus(h, 0x10); }, 0},
      {"ActorGetX", [](const ActorHandle* h) { return ActorGetX(h); }, 0.0},
      {"ActorGetY", [](const ActorHandle* h) { return ActorGetY(h); }, 0.0},
      {"ActorGetZ", [](const ActorHandle* h) { return ActorGetZ(h); }, 0.0},
      {"ActorGetRotX", [](const ActorHandle* h) { return ActorGetRotX(h); }, 0.0},
      {"ActorGetYaw", [](const ActorHandle* h) { return ActorGetYaw(h); }, 0.0},
      {"ActorGetRotZ", [](const ActorHandle* h) { return ActorGetRotZ(h); }, 0.0},
      {"ActorIsCommonEnemy", [](const ActorHandle* h) { return ActorIsCommonEnemy(h); }, 0},
      {"ActorGetAction", [](const ActorHandle* h) { return ActorGetAction(h); }, 0},
      {"ActorTestOp", [](const ActorHandle* h) { return ActorTestOp(h); }, 0},
      {"ActorCallOp14", [](const ActorHandle* h) { return ActorCallOp14(h); }, 0},
      {"ActorCallOp18", [](const ActorHandle* h) { return ActorCallOp18(h); }, 0},
      {"ActorCallOp29", [](const ActorHandle* h) { return ActorCallOp29(h); }, 0},
      {"ActorGetPlayerDistSq", [](const ActorHandle* h) { return ActorGetPlayerDistSq(h); }, -1.0},
      {"ActorGetPos.w", [](const ActorHandle* h) {
         // The nines show whether x, y and z get overwritten, and the 5 whether w is left alone.
         Vec4 out{9.0f, 9.0f, 9.0f, 5.0f};
         ActorGetPos(h, &out);
         // Folds four checks into one number: a dead handle gives 0 + 0 + 0 + 0, and a changed w
         // would add 100. Live, Busy's position adds up to at least 1 + 2 + 3 = 6.
         return out.x + out.y + out.z + (out.w == 5.0f ? 0.0f : 100.0f);  // x, y, z zeroed, w untouched
       }, 0.0},
      {"ActorGetRot.w", [](const ActorHandle* h) {
         Vec4 out{9.0f, 9.0f, 9.0f, 5.0f};
         ActorGetRot(h, &out);
         // Same folding as for the position; Busy's angles 0.1, 0.2 and 0.3 keep the live answer
         // away from 0.
         return out.x + out.y + out.z + (out.w == 5.0f ? 0.0f : 100.0f);
       }, 0.0},
  };
}

// Every setter and operation that changes the unit.
std::vector<std::function<void(const ActorHandle*)>> Changes() {
  // Static, because the lambdas capture nothing and run after this function has returned, when a
  // local would be gone.
  static const Vec4 v{7.0f, 7.0f, 7.0f, 1.0f};
  return {
      [](const ActorHandle* h) { ActorSetFlag2(h, 0); },
      [](const ActorHandle* h) { ActorSetFlag20(h, 0); },
      [](const ActorHandle* h) { ActorSetFlags(h, 0x1000, 0); },
      [](const ActorHandle* h) { ActorSetPauseRun(h, 0); },
      [](const ActorHandle* h) { ActorSetRoutine(h, 9, 9, 9, 9); },
      [](const ActorHandle* h) { ActorSetHp(h, 1); },
      [](const ActorHandle* h) { ActorSetMode(h, 1); },
      [](const ActorHandle* h) { ActorSetParam(h, 9.0f); },
      [](const ActorHandle* h) { ActorSetStatus(h, 0x100); },
      [](const ActorHandle* h) { ActorSetPos(h, &v); },
      [](const ActorHandle* h) { ActorSetRot(h, &v); },
      [](const ActorHandle* h) { ActorSetScale(h, &v); },
      [](const ActorHandle* h) { ActorMotFlag8(h); },
      [](const ActorHandle* h) { ActorCallOp16(h, &v, 1); },
      [](const ActorHandle* h) { ActorCallOp12(h); },
      [](const ActorHandle* h) { ActorCallOp13(h); },
      [](const ActorHandle* h) { ActorCallOp19(h); },
  };
}

// The fields the changes touch.
std::string Snapshot(const ScriptUnit* u) {
  // The text is compared whole, so a setter added to Changes is only watched if the field it
  // writes is printed here too.
  char text[256];
  snprintf(text, sizeof text, "%x %d%d%d%d %d %d %g %x %g %g %g %g %x %u %d", u->flags, u->routine[0], u->routine[1],
           u->routine[2], u->routine[3], u->hp, u->startKind, u->scriptParam, u->placeFlags, u->position.x,
           u->rotation.x, u->scale.x, u->target.x, u->motion.playFlags, u->command, u->holdSets);
  return text;
}

// First proves that the queries can tell a live unit from a dead one, then runs queries and
// changes through five handles that must not reach it: released, cleared, never bound, with a
// wrong valid value, and null.
TEST_F(ActorHandleTest, ADeadHandleAnswersEveryQueryNeutrallyAndChangesNothing) {
  ScriptUnit* unit = Busy(0x10);
  ASSERT_NE(unit, nullptr);
  ActorHandle live;
  ASSERT_TRUE(ActorBindUnit(&live, unit, 0));
  // Live, every query answers something else than its neutral value.
  for (const QueryRow& q : Queries()) EXPECT_NE(q.ask(&live), q.neutral) << q.name << " (live)";

  // The copies are made while the unit is live, so released still carries the pointer and binding
  // data of a good handle when the unit goes.
  ActorHandle released = live, cleared = live, never, invalid = live;
  ActorClear(&cleared);
  // Not zero, yet still refused: a handle does not count as live merely because valid is set to
  // something.
  invalid.valid = 2;
  ASSERT_EQ(g_EnemyPool.Release(unit), 1);  // deferred: the storage still holds the unit
  // Taken after the release, so whatever the release itself changes in the unit is not blamed on
  // the setters.
  const std::string before = Snapshot(unit);
  // The list type is spelled out because a braced list mixing handle pointers with nullptr has no
  // single type to deduce.
  for (const ActorHandle* h : std::initializer_list<const ActorHandle*>{&released, &cleared, &never, &invalid, nullptr}) {
    for (const QueryRow& q : Queries()) EXPECT_EQ(q.ask(h), q.neutral) << q.name;
    for (const auto& change : Changes()) change(h);
    EXPECT_EQ(Snapshot(unit), before);
  }
}

TEST_F(ActorHandleTest, ASlotReusedByAnotherCharacterIsNotReachedByTheOldHandle) {
  g_EnemyPool.InitRoom(1);
  ScriptUnit* first = Busy(0x10);
  ActorHandle handle;
  ASSERT_TRUE(ActorBindUnit(&handle, first, 0));
  ActorRelease(&handle);
  EXPECT_EQ(handle.unit, nullptr);
  EXPECT_FALSE(UnitIsLive(first));
  // The release is deferred, so the pool is swept before the next character is built.
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  ActorHandle stale;
  ScriptUnit* reused = Busy(0x10);
  ASSERT_NE(reused, nullptr);
  ASSERT_TRUE(ActorBindUnit(&stale, reused, 0));
  // The copy is made before the release, and the release goes to the pool directly, so nothing
  // updates this handle.
  ActorHandle kept = stale;
  g_EnemyPool.Release(stale.unit);
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  ScriptUnit* second = Busy(0x11);
  ASSERT_NE(second, nullptr);
  // Without the same address the checks below would prove nothing: the pointer is good and the
  // unit live, and still the handle must refuse it.
  ASSERT_EQ(static_cast<ModelObject*>(second), kept.unit);  // the same slot, live again
  EXPECT_FALSE(ActorIsLive(&kept));
  EXPECT_EQ(ActorGet(&kept), nullptr);
  EXPECT_EQ(ActorGetHp(&kept), 0);
  ActorSetHp(&kept, 1);
  // Busy gave 50 hit points; the old handle neither reads them (0 above) nor writes its 1 over
  // them.
  EXPECT_EQ(second->hp, 50);
  ActorRelease(&kept);  // releases nothing
  EXPECT_TRUE(UnitIsLive(second));
  EXPECT_EQ(kept.valid, 0);
}

TEST_F(ActorHandleTest, BindingThroughPlacementsFollowsTheAreaSelector) {
  SystemWork& sw = *g_SystemWork;
  sw.game.enemySetList = 4;
  sw.game.currentRoom = 0x100;
  uint8_t* entry = sw.game.enemySet[7];
  entry[0] = EM_SET_STATE_CREATED;
  // The room is stored low byte first: 0x00, 0x01 is 0x100, the current room set above.
  entry[EM_SET_ENTRY_ROOM] = 0x00, entry[EM_SET_ENTRY_ROOM + 1] = 0x01;
  ScriptUnit* unit = New(0x10);
  // Ties the unit to entry 7, the number the binds below ask for.
  unit->setNumber = 7;

  ActorHandle h;
  // Filled by hand so that the failed bind has an old pointer to drop.
  h.unit = unit;
  h.valid = 1;
  EXPECT_FALSE(ActorBindEnemy(&h, 7, 3, 0, 1, 1));  // area 3 while the area is 4
  EXPECT_EQ(h.unit, nullptr);
  EXPECT_EQ(h.valid, 1);  // left as it was
  EXPECT_FALSE(ActorIsLive(&h));

  // Area 4 matches the current one, so the bind succeeds, keeps the 1 after it as the tag and
  // marks the entry enabled.
  EXPECT_TRUE(ActorBindEnemy(&h, 7, 4, 1, 1, 1));
  EXPECT_EQ(ActorGet(&h), unit);
  EXPECT_EQ(h.setIndex, 7);
  EXPECT_EQ(h.tag, 1);
  EXPECT_EQ(entry[0], EM_SET_STATE_CREATED | EM_SET_STATE_ENABLED);
  EXPECT_FALSE(ActorBindEnemy(&h, 300, -1, 0, 1, 1));  // no such entry

  // Ex binds an existing character directly and does not mark its entry again.
  entry[0] = EM_SET_STATE_CREATED;
  // The entry was just put back to created alone, so a second marking would show in the check
  // below.
  ActorHandle ex;
  EXPECT_TRUE(ActorBindEnemyEx(&ex, 7, -1, 0));
  EXPECT_EQ(ex.setIndex, ACTOR_SET_DIRECT);
  EXPECT_EQ(ex.selector, ACTOR_SELECTOR_DIRECT);
  EXPECT_EQ(entry[0], EM_SET_STATE_CREATED);

  // Release clears the entry's bit 0 and returns the unit.
  entry[0] |= EM_SET_STATE_ENABLED;
  ActorRelease(&ex);
  EXPECT_EQ(entry[0], EM_SET_STATE_CREATED);
  EXPECT_FALSE(UnitIsLive(unit));
  // The entry still says created, but with its unit released there is nothing to find.
  EXPECT_EQ(ActorFindEnemy(7, -1, 0, 1, 1), nullptr);
}

// Each ScriptUnit method returns its own number (11, 12, 21, 22, 29) or counts its calls, so the
// answer tells which method an operation reached for that character id.
TEST_F(ActorHandleTest, ScriptOperationsGoByCharacterKind) {
  ActorHandle common, notCommon, queryDone, queryState, other;
  ScriptUnit* c = New(0x10);
  ScriptUnit* n18 = New(ACTOR_ID_NOT_COMMON);
  ScriptUnit* d = New(ACTOR_ID_QUERY_DONE);
  ScriptUnit* s = New(ACTOR_ID_QUERY_STATE);
  ScriptUnit* o = New(0x30);
  ActorBindUnit(&common, c, 0), ActorBindUnit(&notCommon, n18, 0), ActorBindUnit(&queryDone, d, 0);
  ActorBindUnit(&queryState, s, 0), ActorBindUnit(&other, o, 0);

  EXPECT_TRUE(ActorIsCommonEnemy(&common));
  EXPECT_FALSE(ActorIsCommonEnemy(&notCommon));  // served by the family's class, not common here
  const Vec4 p{1.0f, 0.0f, 2.0f, 1.0f};
  ActorCallOp16(&common, &p, 6);
  ActorCallOp16(&notCommon, &p, 6);
  EXPECT_EQ(ActorGetAction(&common), 6u);
  // The unit is live and the handle good; the command is dropped because of the id alone, and New
  // leaves the field at 0.
  EXPECT_EQ(n18->command, 0u);
  EXPECT_EQ(ActorTestOp(&common), 1);  // the hold test
  EXPECT_EQ(ActorTestOp(&queryDone), 11);
  EXPECT_EQ(ActorTestOp(&queryState), 12);
  // Id 0x30 has no query of its own, so a live unit answers 0 just as a dead handle does.
  EXPECT_EQ(ActorTestOp(&other), 0);
  ActorCallOp12(&queryState);  // the hold test of that class
  EXPECT_EQ(s->holdTests, 1);
  ActorCallOp12(&queryDone);  // nothing
  EXPECT_EQ(d->holdTests + d->holdSets, 0);
  ActorCallOp12(&common);
  EXPECT_EQ(c->holdSets, 1);
  // One operation, two targets: ScriptQueryState for this id, ScriptBusyTest2 for the common one.
  EXPECT_EQ(ActorCallOp18(&queryDone), 12);
  EXPECT_EQ(ActorCallOp18(&common), 22);
  EXPECT_EQ(ActorCallOp14(&common), 21);
  EXPECT_EQ(ActorCallOp14(&queryState), 0);
  EXPECT_EQ(ActorCallOp29(&common), 29);
  const Vec4 place{1, 2, 3, 1}, turn{0, 1, 0, 0};
  ActorCallOp11Ex(&queryDone, &place, &turn);
  // The count was still 0 after ActorCallOp12 above, so this one call comes from ActorCallOp11Ex.
  EXPECT_EQ(d->holdTests, 1);
  EXPECT_EQ(d->lastA, &place) << "the records reach the operation as given";
  EXPECT_EQ(d->lastB, &turn);
  c->playerDist2 = 25.0f;
  EXPECT_EQ(ActorGetPlayerDistSq(&common), 25.0f);
  // This unit is live, so here the -1 comes from its kind.
  EXPECT_EQ(ActorGetPlayerDistSq(&other), -1.0f);
}

}  // namespace

}  // namespace enemy_actor_actor_handle_test
