#include "prog/world/objects/unit_pool.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace world_objects_unit_pool_test {

namespace {

int g_destroyed = 0;

struct Unit : BaseObject {
  explicit Unit(uintptr_t v) : BaseObject(UNIT_LIVE), value(v) {}
  ~Unit() override { ++g_destroyed; }
  uintptr_t value;
};

// Refuses the argument 99.
class TestPool : public UnitPool {
 public:
  explicit TestPool(uint8_t mode, uint32_t capacity) : UnitPool(sizeof(Unit), mode) { Init(capacity); }
  int Construct(void* slot, uintptr_t argument) override {
    if (argument == 99) return 0;
    new (slot) Unit(argument);
    return 1;
  }
  void LinkRun(BaseObject* unit, BaseObject* next) override { links.push_back({unit, next}); }
  std::vector<std::pair<BaseObject*, BaseObject*>> links;
};

std::vector<uintptr_t> LiveValues(const UnitPool& pool) {
  std::vector<uintptr_t> v;
  for (BaseObject* u = pool.LiveHead(); u; u = u->next) v.push_back(static_cast<Unit*>(u)->value);
  return v;
}

TEST(UnitPool, EmptyPoolCreatesNothing) {
  TestPool pool(POOL_DELETE_AT_ONCE, 0);
  EXPECT_EQ(pool.Create(1), nullptr);
  EXPECT_EQ(pool.CreateFromEnd(1), nullptr);
  EXPECT_EQ(pool.CreateAt(1, 0), nullptr);
  EXPECT_EQ(pool.CreateRun(1), nullptr);
}

TEST(UnitPool, FrontUnitsLeadTheLiveListAndEndUnitsCloseIt) {
  TestPool pool(POOL_DELETE_AT_ONCE, 8);
  BaseObject* a = pool.Create(1);
  BaseObject* b = pool.CreateFromEnd(2);
  BaseObject* c = pool.Create(3);
  EXPECT_EQ(a, pool.UnitAt(0));
  EXPECT_EQ(b, pool.UnitAt(7));
  EXPECT_EQ(c, pool.UnitAt(1));
  EXPECT_EQ(LiveValues(pool), (std::vector<uintptr_t>{3, 1, 2}));
  EXPECT_EQ(pool.UnitAt(8), nullptr);
  EXPECT_EQ(pool.CreateAt(4, 0), nullptr);  // taken
  EXPECT_EQ(pool.CreateAt(4, 8), nullptr);  // past the capacity
}

// A slot being deleted (or whose deletion was asked for) is no free slot, though nothing is live; two
// creations take the first two free slots and the second leads the live list.
TEST(UnitPool, SlotsBeingDeletedAreNotFree) {
  TestPool pool(POOL_DELETE_AT_ONCE, 3);
  pool.UnitAt(0)->flags = UNIT_DELETING;
  pool.UnitAt(1)->flags = UNIT_DELETE_REQUESTED;
  pool.UnitAt(2)->flags = UNIT_DELETING | UNIT_DELETE_REQUESTED;
  EXPECT_EQ(pool.Create(1), nullptr);
  EXPECT_EQ(pool.LiveHead(), nullptr);
  pool.UnitAt(1)->flags = 0;
  pool.UnitAt(2)->flags = 0;
  BaseObject* a = pool.Create(1);
  BaseObject* b = pool.Create(2);
  EXPECT_EQ(a, pool.UnitAt(1));
  EXPECT_EQ(b, pool.UnitAt(2));
  EXPECT_EQ(pool.LiveHead(), b);
  EXPECT_EQ(b->next, a);
}

TEST(UnitPool, RefusedConstructionLeavesTheSlotFree) {
  TestPool pool(POOL_DELETE_AT_ONCE, 2);
  EXPECT_EQ(pool.Create(99), nullptr);
  EXPECT_TRUE(UnitSlotIsFree(pool.UnitAt(0)));
  EXPECT_EQ(pool.Create(5), pool.UnitAt(0));
  EXPECT_EQ(LiveValues(pool), std::vector<uintptr_t>{5});
}

TEST(UnitPool, ReleaseByDeleteMode) {
  struct Case {
    uint8_t mode;
    uint32_t afterRelease, afterOneSweep;
    bool freeAfterOne, freeAfterTwo;
  } cases[] = {
      {POOL_DELETE_AT_ONCE, 0, 0, true, true},
      {POOL_DELETE_MARKED, 0x601, 0, true, true},
      {POOL_DELETE_DEFERRED, 0x201, 0x601, false, true},
  };
  for (const Case& c : cases) {
    TestPool pool(c.mode, 4);
    BaseObject* u = pool.Create(1);
    pool.Create(2);
    g_destroyed = 0;
    EXPECT_EQ(pool.Release(u), 1);
    EXPECT_FALSE(UnitIsLive(u)) << int(c.mode);
    EXPECT_EQ(LiveValues(pool), std::vector<uintptr_t>{2});
    EXPECT_EQ(u->flags, c.afterRelease) << int(c.mode);
    pool.Sweep();
    EXPECT_EQ(UnitSlotIsFree(u), c.freeAfterOne) << int(c.mode);
    if (!c.freeAfterOne) {
      EXPECT_EQ(u->flags, c.afterOneSweep);
    }
    pool.Sweep();
    EXPECT_EQ(UnitSlotIsFree(u), c.freeAfterTwo) << int(c.mode);
    EXPECT_EQ(g_destroyed, 1) << int(c.mode);
  }
}

TEST(UnitPool, ReleasingAUnitThatIsNotLive) {
  TestPool immediate(POOL_DELETE_AT_ONCE, 2);
  BaseObject* u = immediate.Create(1);
  u->flags |= UNIT_DELETE_REQUESTED;  // no longer live
  g_destroyed = 0;
  immediate.Release(u);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(LiveValues(immediate), std::vector<uintptr_t>{1});  // not searched for

  TestPool deferred(POOL_DELETE_DEFERRED, 2);
  BaseObject* v = deferred.Create(1);
  v->flags |= UNIT_DELETE_REQUESTED | UNIT_DELETING;
  v->flags &= ~UNIT_DELETING;
  deferred.Release(v);
  EXPECT_EQ(v->flags & UNIT_DELETE_REQUESTED, uint32_t{UNIT_DELETE_REQUESTED});
  EXPECT_EQ(deferred.Release(reinterpret_cast<BaseObject*>(0x100)), 0);
}

TEST(UnitPool, RunsOfConsecutiveUnits) {
  TestPool pool(POOL_DELETE_AT_ONCE, 10);
  // count = capacity - 1 or more, and counts that would wrap the limit, give nothing.
  for (uint32_t count : {9u, 10u, 11u, 0xFFFFFFFFu, 0u}) EXPECT_EQ(pool.CreateRun(count), nullptr) << count;
  pool.CreateAt(7, 1);
  BaseObject* run = pool.CreateRun(3);
  ASSERT_EQ(run, pool.UnitAt(2));  // the first start with three free units
  ASSERT_EQ(pool.links.size(), 2u);
  EXPECT_EQ(pool.links[0], std::make_pair(pool.UnitAt(2), pool.UnitAt(3)));
  EXPECT_EQ(pool.links[1], std::make_pair(pool.UnitAt(3), pool.UnitAt(4)));
  // Start 5 is the last one tried for three units (capacity - count - 2).
  EXPECT_EQ(pool.CreateRun(3), pool.UnitAt(5));
  EXPECT_EQ(pool.CreateRun(1), pool.UnitAt(0));
  EXPECT_EQ(pool.CreateRun(1), nullptr);  // 8 and 9 are free but are the last two runs
}

TEST(UnitPool, UnitsAreFoundByAddress) {
  TestPool pool(POOL_DELETE_AT_ONCE, 3);
  uint32_t index = 0;
  EXPECT_TRUE(pool.Holds(pool.UnitAt(2), &index));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(pool.Holds(reinterpret_cast<uint8_t*>(pool.UnitAt(1)) + 8));
  int outside = 0;
  EXPECT_FALSE(pool.Holds(&outside));
}

}  // namespace

namespace {

// The live list a pool must hold, kept by walking: front units go first, end units last, a released
// one leaves its place.
TEST(UnitPool, MixedMakesAndReleasesKeepTheListOrderOfAWalkedList) {
  for (uint8_t mode : {POOL_DELETE_AT_ONCE, POOL_DELETE_MARKED, POOL_DELETE_DEFERRED}) {
    SCOPED_TRACE(mode);
    TestPool pool(mode, 24);
    std::vector<BaseObject*> model;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (uintptr_t value = 1; value <= 600; ++value) {
      const uint32_t pick = next() % 8;
      if (pick < 3) {
        if (BaseObject* u = pool.Create(value)) model.insert(model.begin(), u);
      } else if (pick < 5) {
        if (BaseObject* u = pool.CreateFromEnd(value)) model.push_back(u);
      } else if (pick == 5) {
        if (BaseObject* u = pool.CreateAt(value, next() % 24)) model.insert(model.begin(), u);
      } else if (!model.empty()) {
        const size_t at = next() % model.size();
        pool.Release(model[at]);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      }
      if (value % 5 == 0) pool.Sweep();
      std::vector<BaseObject*> walked;
      for (BaseObject* u = pool.LiveHead(); u; u = u->next) walked.push_back(u);
      ASSERT_EQ(walked, model) << "after step " << value;
    }
  }
}

// A make from the end takes the last free slot wherever it stands, also one freed by its flags alone
// (as code outside the pool frees slots), which no record of the pool's would know.
TEST(UnitPool, AMakeFromTheEndTakesTheLastFreeSlot) {
  for (uint32_t capacity = 1; capacity <= 9; ++capacity) {
    for (uint32_t last = 0; last < capacity; ++last) {
      TestPool pool(POOL_DELETE_AT_ONCE, capacity);
      for (uint32_t i = 0; i < capacity; ++i) pool.Create(i);
      pool.UnitAt(last)->flags = 0;
      if (last > 0) pool.UnitAt(0)->flags = 0;
      EXPECT_EQ(pool.CreateFromEnd(100), pool.UnitAt(last)) << capacity << " " << last;
      EXPECT_EQ(pool.CreateFromEnd(101), last > 0 ? pool.UnitAt(0) : nullptr) << capacity << " " << last;
    }
  }
}

// A unit whose flags were cleared while it was on the list is made again in its place, and the list
// ends at it, since its link was cleared; later makes and releases go on from there.
TEST(UnitPool, ASlotFreedWhileLinkedIsMadeAgainWhereItStood) {
  TestPool pool(POOL_DELETE_AT_ONCE, 8);
  pool.CreateFromEnd(1);
  BaseObject* b = pool.CreateFromEnd(2);
  pool.CreateFromEnd(3);
  b->flags = 0;
  EXPECT_EQ(pool.CreateFromEnd(4), b);
  EXPECT_EQ(LiveValues(pool), (std::vector<uintptr_t>{1, 4}));
  BaseObject* e = pool.CreateFromEnd(5);
  pool.Create(6);
  EXPECT_EQ(LiveValues(pool), (std::vector<uintptr_t>{6, 1, 4, 5}));
  pool.Release(b);
  pool.Release(e);
  EXPECT_EQ(LiveValues(pool), (std::vector<uintptr_t>{6, 1}));
  pool.CreateFromEnd(7);
  EXPECT_EQ(LiveValues(pool), (std::vector<uintptr_t>{6, 1, 7}));
}

}  // namespace

}  // namespace world_objects_unit_pool_test
