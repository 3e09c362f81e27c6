// The helper pool: creation on first demand by type, the per-frame update, deferred deletion, and the
// shared sound slots and counters with their range checks.
#include "prog/world/helper/helper_pool.h"

#include <gtest/gtest.h>

#include "prog/world/objects/model_object.h"
#include "prog/world/target/render_tex.h"

namespace world_helper_helper_pool_test {

namespace {

class HelperPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderTexReset();
    g_HelperPool.Init(HELPER_POOL_DEFAULT);
  }
  void TearDown() override { g_HelperPool.Init(0); }
};

TEST_F(HelperPoolTest, LookupsCreateOneHelperPerTypeFromTheEndAndNullWhenFull) {
  EmSoundHelper* sound = EmSoundHelperGet();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound, g_HelperPool.UnitAt(HELPER_POOL_DEFAULT - 1));
  EXPECT_EQ(sound->type, HELPER_TYPE_EM_SOUND);
  EXPECT_EQ(EmSoundHelperGet(), sound);  // the same one again
  EmSharedHelper* shared = EmSharedGet();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared, g_HelperPool.UnitAt(HELPER_POOL_DEFAULT - 2));
  EXPECT_EQ(EmSharedGet(), shared);

  g_HelperPool.Init(1);
  ASSERT_NE(EmSoundHelperGet(), nullptr);
  EXPECT_EQ(EmSharedGet(), nullptr);  // the pool is full
  // A type without a class of its own is a plain helper.
  g_HelperPool.Init(2);
  HelperObject* plain = static_cast<HelperObject*>(g_HelperPool.Create(7));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->type, 7);
  EXPECT_EQ(plain->flags & UNIT_LIVE, UNIT_LIVE);
  // The soft reset forgets the array: nothing is found or made until the next room sizes it.
  WorldUnitPoolClear();
  EXPECT_EQ(g_HelperPool.Capacity(), 0u);
  EXPECT_EQ(EmSoundHelperGet(), nullptr);
}

TEST_F(HelperPoolTest, AReleasedHelperRunsUntilItIsDestroyedAtTheSecondUpdate) {
  EmSharedHelper* shared = EmSharedGet();
  ASSERT_NE(shared, nullptr);
  EmSharedSet(shared, 0, 5);
  EXPECT_EQ(HelperPoolRelease(&g_HelperPool, nullptr), 0);  // ignored
  ASSERT_EQ(HelperPoolRelease(&g_HelperPool, shared), 1);
  EXPECT_FALSE(UnitIsLive(shared));
  HelperPoolUpdate(&g_HelperPool);  // 0x200 gains 0x400; its update still runs
  EXPECT_EQ(shared->timers[0], 4);
  EXPECT_NE(shared->flags & UNIT_DELETING, 0u);
  HelperPoolUpdate(&g_HelperPool);  // destroyed
  EXPECT_TRUE(UnitSlotIsFree(g_HelperPool.UnitAt(HELPER_POOL_DEFAULT - 1)));
  // The next lookup builds a fresh one.
  EmSharedHelper* again = EmSharedGet();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->timers[0], 0);
}

TEST_F(HelperPoolTest, SoundSlotsHoldForTheirFramesAndRefuseSlotsOutsideTheRange) {
  EmSoundHelper* sound = EmSoundHelperGet();
  ASSERT_NE(sound, nullptr);
  ModelObject unit;
  unit.id = 0x21;
  EmSoundHelperPlay(sound, &unit, 3, 5, 14);
  EXPECT_EQ(sound->hold[14], 3);
  // Busy: nothing plays and the counter keeps running down, one a frame.
  EXPECT_EQ(EmSoundHelperPlay(sound, &unit, 9, 5, 14), 0u);
  EXPECT_EQ(sound->hold[14], 3);
  for (int frame = 0; frame < 3; ++frame) HelperPoolUpdate(&g_HelperPool);
  EXPECT_EQ(sound->hold[14], 0);
  EmSoundHelperPlay(sound, &unit, 9, 5, 14);
  EXPECT_EQ(sound->hold[14], 9);
  // Slots past 14 and below 0 touch nothing (the extra handle that follows the slots included).
  const uint32_t extra = sound->extraHandle = 0xABCD;
  for (int slot : {-1, 15, 16, 1000}) {
    EXPECT_EQ(EmSoundHelperPlay(sound, &unit, 4, 5, slot), 0u);
    EXPECT_EQ(EmSoundHelperPlayAt(sound, &unit, 4, 5, slot, 6), 0u);
    EXPECT_EQ(EmSoundHelperReplay(sound, &unit, 4, 5, slot), 0u);
  }
  EXPECT_EQ(sound->extraHandle, extra);
  // PlayAt plays whatever the counter and sets it.
  EmSoundHelperPlayAt(sound, &unit, 2, 5, 14, 6);
  EXPECT_EQ(sound->hold[14], 2);
  // A null helper or one of another type does nothing.
  EmSharedHelper* shared = EmSharedGet();
  EXPECT_EQ(EmSoundHelperPlay(nullptr, &unit, 4, 5, 0), 0u);
  EXPECT_EQ(EmSoundHelperPlay(reinterpret_cast<EmSoundHelper*>(shared), &unit, 4, 5, 0), 0u);
  EXPECT_EQ(shared->timers[0], 0);
}

TEST_F(HelperPoolTest, SharedTimersCountersAndFrameCounterByIndexRange) {
  EmSharedHelper* h = EmSharedGet();
  ASSERT_NE(h, nullptr);
  EmSharedSet(h, 12, 2);
  EXPECT_TRUE(EmSharedTest(h, 12));
  EmSharedSet(h, 13, 7);  // out of range: nothing, and nothing beside the timers changes
  EXPECT_FALSE(EmSharedTest(h, 13));
  EXPECT_EQ(h->counters[0], 0);
  EmSharedAdd(h, 5, 3);
  EmSharedAdd(h, 5, 2);
  EXPECT_EQ(EmSharedGetCount(h, 5), 5);
  EXPECT_TRUE(EmSharedAtLeast(h, 5, 5));
  EXPECT_FALSE(EmSharedAtLeast(h, 5, 6));
  EmSharedAdd(h, 6, 3);  // out of range
  EXPECT_EQ(h->frameCounter, 0);
  EXPECT_EQ(EmSharedGetCount(h, 6), 0);
  EXPECT_FALSE(EmSharedAtLeast(h, -1, 0));
  EmSharedClearCount(h, 5);
  EXPECT_EQ(EmSharedGetCount(h, 5), 0);

  EmSharedFrameAdd(h, 0, 4);
  EmSharedFrameAdd(h, 1, 4);  // only index 0 exists
  EXPECT_EQ(EmSharedFrameGet(h, 0), 4);
  EXPECT_TRUE(EmSharedFrameAtLeast(h, 0, 4));
  EXPECT_EQ(EmSharedFrameGet(h, 1), 0);
  // The update counts the timers down and starts the frame counter again.
  HelperPoolUpdate(&g_HelperPool);
  EXPECT_EQ(h->timers[12], 1);
  EXPECT_EQ(EmSharedFrameGet(h, 0), 0);
  EmSharedClear(h, 12);
  EXPECT_FALSE(EmSharedTest(h, 12));
  EXPECT_FALSE(EmSharedTest(nullptr, 0));
  EXPECT_EQ(EmSharedGetCount(nullptr, 0), 0);
}

TEST_F(HelperPoolTest, TextureSlotsAreTakenOnceAndNullWhenAllAreTaken) {
  EmSharedHelper* h = EmSharedGet();
  RenderTexSlot* a = EmSharedTexSlotA(h);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(EmSharedTexSlotA(h), a);
  RenderTexSlot* b = EmSharedTexSlotB(h);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  RenderTexSlot* taken = nullptr;
  while (RenderTexSlotAlloc(&taken)) {
  }
  EXPECT_EQ(EmSharedTexSlotC(h), nullptr);
  EXPECT_EQ(EmSharedTexSlotA(nullptr), nullptr);
}

}  // namespace

}  // namespace world_helper_helper_pool_test
