// The room-object pools: the factory by kind (built-in, run-time creators and their faults), the
// per-frame pass, the deferred release and the draw visit.
#include "prog/object/pool/obj_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "object/object_fixtures.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/world/objects/unit_refs.h"

namespace object_pool_obj_pool_test {

namespace {

using objtest::PoolTest;
using objtest::Probe;

uint32_t LiveCount(const UnitPool& pool) {
  uint32_t n = 0;
  for (const BaseObject* u = pool.LiveHead(); u; u = u->next) ++n;
  return n;
}

uint32_t FreeSlots(const UnitPool& pool) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < pool.Capacity(); ++i) n += UnitSlotIsFree(pool.UnitAt(i));
  return n;
}

TEST(ObjFactory, BuiltInKindsBuildTheBaseWithKindSerialAndRoomObjectClass) {
  PoolTest t;
  const uint32_t serial = g_ObjPool.Serial();
  auto* a = static_cast<RoomObject*>(g_ObjPool.Create(0));
  auto* b = static_cast<RoomObject*>(g_ObjPool.Create(67));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->id, 0);
  EXPECT_EQ(b->id, 67);
  EXPECT_EQ(a->serial, serial);
  EXPECT_EQ(b->serial, serial + 1);
  EXPECT_EQ(a->modelKind, MODEL_KIND_ROOM_OBJECT);
  EXPECT_EQ(a->flags, UNIT_LIVE | UNIT_ACTIVE);
  EXPECT_EQ(g_RoomObjectPool, &g_ObjPool);
  // The kinds never filled (7) and the run-time kinds (30, a character module's) need a creator.
  EXPECT_EQ(g_ObjPool.Create(7), nullptr);
  EXPECT_EQ(g_ObjPool.Create(30), nullptr);
  ObjKindCreators[30] = objtest::CreateProbe;
  EXPECT_NE(g_ObjPool.Create(30), nullptr);
  ObjKindCreators[30] = nullptr;
}

int FailingCreator(void*) { return 0; }

// A kind that cannot be built answers null and leaves every slot free; the serial does not move.
TEST(ObjFactory, KindsThatCannotBeBuiltLeaveTheSlotFree) {
  const struct {
    const char* name;
    uint32_t kind;
    ObjKindCreator creator;
  } cases[] = {
      {"null creator", 17, nullptr},
      {"kind 68", OBJ_KINDS, nullptr},
      {"kind far past the table", 0x10000, nullptr},
      {"failing creator", 17, FailingCreator},
  };
  for (const auto& c : cases) {
    PoolTest t;
    ObjKindCreators[17] = c.creator;
    const uint32_t serial = g_ObjPool.Serial();
    EXPECT_EQ(g_ObjPool.Create(c.kind), nullptr) << c.name;
    EXPECT_EQ(g_ObjPool.CreateFromEnd(c.kind), nullptr) << c.name;
    EXPECT_EQ(ObjFactory(g_ObjPool.UnitAt(0), c.kind), 0) << c.name;
    EXPECT_EQ(FreeSlots(g_ObjPool), g_ObjPool.Capacity()) << c.name;
    EXPECT_EQ(LiveCount(g_ObjPool), 0u) << c.name;
    EXPECT_EQ(g_ObjPool.Serial(), serial) << c.name;
    ObjKindCreators[17] = nullptr;
  }
}

TEST(ObjPool, ReleasedInItsOwnMoveIsNotMovedAgainAndDestroyedAtTheSecondSweep) {
  PoolTest t;
  Probe* p = PoolTest::Make();
  const uint32_t serial = p->serial;
  p->releaseInMove = true;
  ObjUpdateAll(&g_ObjPool);
  EXPECT_EQ(p->moves, 1);
  EXPECT_FALSE(UnitIsLive(p));
  EXPECT_EQ(LiveCount(g_ObjPool), 0u);
  EXPECT_EQ(p->flags & UNIT_IN_USE_MASK, UNIT_LIVE | UNIT_DELETE_REQUESTED);
  ObjUpdateAll(&g_ObjPool);  // the first sweep marks it
  EXPECT_EQ(p->moves, 1);
  EXPECT_EQ(p->flags & UNIT_IN_USE_MASK, UNIT_IN_USE_MASK);
  EXPECT_EQ(p->serial, serial);  // still the object, for those who test it
  ObjUpdateAll(&g_ObjPool);  // the second destroys it
  EXPECT_TRUE(UnitSlotIsFree(p));
  Probe* next = PoolTest::Make();
  EXPECT_EQ(static_cast<void*>(next), static_cast<void*>(p));  // the slot is taken again
  EXPECT_GT(next->serial, serial);                             // with a new serial
}

TEST(ObjPool, ASecondReleaseAndReleasesOfWhatIsNoObjectDoNothing) {
  PoolTest t;
  Probe* p = PoolTest::Make();
  ObjRelease(&g_ObjPool, p);
  const uint32_t flags = p->flags;
  ObjRelease(&g_ObjPool, p);
  EXPECT_EQ(p->flags, flags);
  ObjRelease(&g_ObjPool, nullptr);
  ObjRelease(&g_ObjPool, reinterpret_cast<BaseObject*>(0x1000));
  ObjRelease(&g_ObjPool, g_ObjPool.UnitAt(5));  // a free slot
  EXPECT_TRUE(UnitSlotIsFree(g_ObjPool.UnitAt(5)));
  ObjUpdateAll(&g_ObjPool);
  ObjUpdateAll(&g_ObjPool);
  EXPECT_TRUE(UnitSlotIsFree(p));
}

// An object released through the other pool stays live and listed in its own; its own pool's sweeps
// leave it alone, so it is never destroyed while listed.
TEST(ObjPool, AReleaseThroughTheWrongPoolIsIgnored) {
  PoolTest t;
  Probe* set = PoolTest::Make(g_SetObjPool);
  ObjRelease(&g_ObjPool, set);
  EXPECT_TRUE(UnitIsLive(set));
  EXPECT_EQ(g_SetObjPool.LiveHead(), set);
  for (int i = 0; i < 3; ++i) {
    ObjUpdateAll(&g_ObjPool);
    ObjUpdateAll(&g_SetObjPool);
  }
  EXPECT_TRUE(UnitIsLive(set));
  EXPECT_EQ(set->moves, 3);
  ObjRelease(&g_SetObjPool, set);
  EXPECT_FALSE(UnitIsLive(set));
  EXPECT_EQ(g_SetObjPool.LiveHead(), nullptr);
}

TEST(ObjPool, WhileThePauseHoldsOnlyPauseRunnersMoveAndTheSweepStillRuns) {
  PoolTest t;
  Probe* idle = PoolTest::Make();
  Probe* runner = PoolTest::Make();
  runner->SetPauseRun(1);
  Probe* gone = PoolTest::Make();
  ObjRelease(&g_ObjPool, gone);
  g_SystemWork->game.status2 |= STATUS2_SYSTEM_PAUSE;
  ObjUpdateAll(&g_ObjPool);
  ObjUpdateAll(&g_ObjPool);
  EXPECT_EQ(idle->moves, 0);
  EXPECT_EQ(runner->moves, 2);
  EXPECT_TRUE(UnitSlotIsFree(gone));
  g_SystemWork->game.status2 &= ~STATUS2_SYSTEM_PAUSE;
  ObjUpdateAll(&g_ObjPool);
  EXPECT_EQ(idle->moves, 1);
}

TEST(ObjPool, WithoutUnitActiveAnObjectStaysListedAndDrawnButIsNotMoved) {
  PoolTest t;
  Probe* still = PoolTest::Make();
  still->flags &= ~UNIT_ACTIVE;
  still->flags |= UNIT_DATA_BOUND | UNIT_SKELETON;
  still->lightGroup = 4;
  ObjUpdateAll(&g_ObjPool);
  EXPECT_EQ(still->moves, 0);
  std::vector<DrawCandidate> seen;
  ObjPoolDrawVisit([](const DrawCandidate& c, void* out) { static_cast<std::vector<DrawCandidate>*>(out)->push_back(c); },
                   &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].model, still);
  EXPECT_EQ(seen[0].kind, MODEL_KIND_ROOM_OBJECT);
  EXPECT_EQ(seen[0].lightGroup, 4);
  EXPECT_TRUE(FrameDrawWanted(DRAW_POOL_ROOM_OBJECTS, seen[0]));
  EXPECT_TRUE(FrameDrawSelectsLights(DRAW_POOL_ROOM_OBJECTS, seen[0]));
}

TEST(ObjPool, ARoomWithoutLimitsHas200SlotsAndTheNextCreationIsNull) {
  PoolTest t;
  RoomLimitsSet(nullptr, 0);
  ObjPoolInit(RoomLimitGet(ROOM_LIMIT_ROOM_OBJECTS) + 40);
  EXPECT_EQ(g_ObjPool.Capacity(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_NE(PoolTest::Make(), nullptr) << i;
  EXPECT_EQ(PoolTest::Make(), nullptr);
  EXPECT_EQ(PoolTest::Make(g_ObjPool, true), nullptr);
}

// Create takes the first free slot and heads the list (it moves first), CreateFromEnd the last one
// and tails it (it moves last).
TEST(ObjPool, CreatedObjectsMoveFirstAndThoseFromTheEndLast) {
  PoolTest t;
  Probe* older = PoolTest::Make();
  Probe* tail = PoolTest::Make(g_ObjPool, true);
  Probe* newer = PoolTest::Make();
  EXPECT_EQ(static_cast<void*>(older), static_cast<void*>(g_ObjPool.UnitAt(0)));
  EXPECT_EQ(static_cast<void*>(newer), static_cast<void*>(g_ObjPool.UnitAt(1)));
  EXPECT_EQ(static_cast<void*>(tail), static_cast<void*>(g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1)));
  ObjUpdateAll(&g_ObjPool);
  const std::vector<const Probe*> order = {newer, older, tail};
  EXPECT_EQ(Probe::Log(), order);
}

// The soft reset forgets both arrays (their memory area goes whole); the next room sizes them anew.
TEST(ObjPool, TheSoftResetForgetsBothPools) {
  PoolTest t;
  PoolTest::Make();
  PoolTest::Make(g_SetObjPool);
  ObjPoolClear();
  SetObjPoolClear();
  EXPECT_EQ(g_ObjPool.Capacity(), 0u);
  EXPECT_EQ(g_SetObjPool.Capacity(), 0u);
  EXPECT_EQ(g_ObjPool.LiveHead(), nullptr);
  EXPECT_EQ(PoolTest::Make(), nullptr);
  SetObjPoolInit(12);
  EXPECT_EQ(g_SetObjPool.Capacity(), 12u);
  EXPECT_EQ(LiveCount(g_SetObjPool), 0u);
}

}  // namespace

}  // namespace object_pool_obj_pool_test
