// Hit records: posting, the no-hit period and its hold, and kinds past the damage tables.
#include "prog/enemy/hit/em_hit.h"

#include <gtest/gtest.h>

namespace enemy_hit_em_hit_test {

namespace {

TEST(EmHit, APostedHitIsPendingAndLapsesAfterTenUpdatesUnread) {
  EmHitRecord hit;
  EXPECT_FALSE(EmHitIsActive(&hit));
  const Vec4 at{1, 2, 3, 1};
  int shape = 0;
  EmHitSet(&hit, 0x10, EM_HIT_POST_TIMER, 7, &at, 42, &shape);
  // Posting adds bit 0, the pending mark, to the caller's state bits: 0x10 is stored as 0x11.
  EXPECT_EQ(hit.state, 0x11);
  EXPECT_EQ(hit.kind, 7);
  EXPECT_EQ(hit.value, 42);
  EXPECT_EQ(hit.source, &shape);
  EXPECT_EQ(hit.position.z, 3.0f);
  // Nine updates leave one of the post timer's ten, so the hit still stands; the tenth clears
  // state and timer together.
  for (int i = 0; i < 9; ++i) EmHitTick(&hit);
  EXPECT_TRUE(EmHitIsActive(&hit));
  EXPECT_EQ(hit.state, 0x11);
  EmHitTick(&hit);
  EXPECT_EQ(hit.state, 0);
  EXPECT_EQ(hit.timer, 0);
  EXPECT_FALSE(EmHitIsActive(&hit));
}

TEST(EmHit, KindsPastTheTablesAreStoredAsTwo) {
  EmHitRecord hit;
  // 49 is the first kind to be replaced; 48, checked below, is the last stored unchanged.
  for (uint32_t kind : {49u, 200u, 255u}) {
    EmHitSet(&hit, 0, 10, kind, nullptr, 0, nullptr);
    EXPECT_EQ(hit.kind, EM_HIT_KIND_DEFAULT) << kind;
  }
  EmHitSet(&hit, 0, 10, 48, nullptr, 0, nullptr);
  EXPECT_EQ(hit.kind, 48);
}

TEST(EmHit, TimersWithBitSevenAreHeld) {
  EmHitRecord hit;
  for (int timer : {128, 129, 255}) {
    EmHitSetTimer(&hit, 0, timer);
    // 300 updates outlast even 255, so a timer that counted down at all would show it here.
    for (int i = 0; i < 300; ++i) EmHitTick(&hit);
    EXPECT_EQ(hit.timer, timer);
    EXPECT_TRUE(EmHitIsActive(&hit));
  }
  // Setting a timer below 128 ends the hold, and the countdown runs again.
  EmHitSetTimer(&hit, 0, 30);
  for (int i = 0; i < 30; ++i) EmHitTick(&hit);
  EXPECT_FALSE(EmHitIsActive(&hit));
  EmHitClear(&hit);
  EXPECT_EQ(EmHitGetState(&hit), 0);
}

TEST(EmHit, ASecondPostOverwritesTheFirst) {
  EmHitRecord hit;
  const Vec4 a{1, 1, 1, 1}, b{2, 2, 2, 1};
  EmHitSet(&hit, 0x4, 10, 3, &a, 1, &a);
  EmHitSet(&hit, 0, 5, 9, &b, 2, &b);
  // The state is replaced, not merged: the first post's 0x4 would otherwise leave 0x5. The shorter
  // timer likewise replaces the longer.
  EXPECT_EQ(hit.state, 0x1);
  EXPECT_EQ(hit.timer, 5);
  EXPECT_EQ(hit.kind, 9);
  EXPECT_EQ(hit.value, 2);
  EXPECT_EQ(hit.source, &b);
  EXPECT_EQ(hit.position.x, 2.0f);
}

}  // namespace

}  // namespace enemy_hit_em_hit_test
