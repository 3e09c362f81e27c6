// The held object: its holder, hits, the tumble and the rest.
#include <cmath>

#include "objem/objem_fixtures.h"
#include "prog/runtime/memory/sys_flag.h"

namespace objem_held_test {

namespace {

using objemtest::ObjemTest;

class HeldTest : public ObjemTest {};

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(HeldTest, AHeldObjectGoesInTheFrameItsHolderDies) {
  EmHeldObject* h = Held();
  ASSERT_NE(h, nullptr);
  auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmHeldObjectAttach(h, holder, 0, 0);
  EXPECT_EQ(h->routine[1], HELD_HELD);
  Step(h);
  EXPECT_TRUE(UnitIsLive(h));
  g_EnemyPool.Release(holder);
  EXPECT_FALSE(h->flags & OBJEM_FLAG_DRAWN);  // not drawn in the holder's death frame
  EXPECT_EQ(h->hp, 0);
  g_EnemyPool.MoveAll();  // the pass of that frame: the holder is gone, the object follows
  EXPECT_FALSE(UnitIsLive(h));
}

TEST_F(HeldTest, AHolderDyingLaterInThePassTakesItsObjectOutOfThatFrame) {
  auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmHeldObject* h = Held();  // the newer unit steps first
  EmHeldObjectAttach(h, holder, 0, 0);
  EmUpdate(h);
  g_EnemyPool.Release(holder);  // the holder's own step ends it
  EXPECT_FALSE(h->flags & OBJEM_FLAG_DRAWN);
  EmUpdate(h);
  EXPECT_FALSE(UnitIsLive(h));
}

TEST_F(HeldTest, AHolderGoneFromItsSlotIsNotTakenForTheUnitThatFollowsIt) {
  EmHeldObject* h = Held();
  auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmHeldObjectAttach(h, holder, 0, 0);
  holder->serial = 0;
  holder->slotSerial += 1;  // the slot now holds another unit
  Step(h);
  EXPECT_FALSE(UnitIsLive(h));
}

TEST_F(HeldTest, IgnoredKindsLeaveItAndOthersKnockItAway) {
  EmHeldObject* h = Held();
  EmHeldObjectSetHitSound(h, 8, 63, 0x10);
  for (uint8_t kind : {14, 20, 22, 23, 25, 31, 32, 42}) {
    Hit(h, kind, Vec4{0, 0, 100, 1});
    Step(h);
    EXPECT_EQ(h->routine[1], HELD_PLACED) << int(kind);
  }
  EXPECT_EQ(Sounds(8, 63), 0);
  auto* holder = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  EmHeldObjectAttach(h, holder, 0, 0);
  StatFlagClear(46);
  g_SystemWork->game.rankPoints = 5000;
  const int32_t points = g_SystemWork->game.rankPoints;
  Hit(h, 1, Vec4{0, 0, 100, 1});
  Step(h);
  EXPECT_EQ(h->routine[1], HELD_TUMBLING);
  EXPECT_FALSE(h->holder.Held());
  EXPECT_EQ(Sounds(8, 63), 1);
  // Knocking it away counts as a strike and an enemy reaction of the rank.
  EXPECT_TRUE(StatFlagTest(46));
  EXPECT_GT(g_SystemWork->game.rankPoints, points);
}

// With its three points on one spot the tumble's pairs have no length to keep: they are left alone
// and the object comes to rest where it is.
TEST_F(HeldTest, ATumbleWhosePointsMeetComesToRestWithoutNaN) {
  EmHeldObject* h = Held();
  h->position = Vec4{100, 200, 300, 1};
  h->scale = Vec4{0, 0, 0, 1};
  h->Update();
  const Vec4 still{};
  EmHeldObjectThrow(h, 0, &still, 0.0f);
  Step(h, 3);
  EXPECT_TRUE(Finite(h->position));
  EXPECT_TRUE(Finite(h->rotation));
  for (const Vec4& p : h->tumble.point) EXPECT_TRUE(Finite(p));
  EXPECT_EQ(h->routine[1], HELD_RESTING);
}

TEST_F(HeldTest, ARestingObjectFadesAfterNinetyFramesOrAtOnceInTheQuickRooms) {
  for (const uint16_t room : {uint16_t(0x103), uint16_t(0x30F)}) {
    g_SystemWork->game.currentRoom = room;
    EmHeldObject* h = Held();
    const Vec4 still{};
    EmHeldObjectThrow(h, 0, &still, 0.0f);
    Step(h);
    ASSERT_EQ(h->routine[1], HELD_RESTING);
    Step(h, room == 0x30F ? 2 : 91);
    EXPECT_LT(h->opacity, 1.0f) << room;
  }
}

TEST_F(HeldTest, AThrowWithoutAVelocityGivesEachPointItsOwn) {
  EmHeldObject* h = Held();
  EmHeldObjectThrow(h, 1, nullptr, 20.0f);
  EXPECT_EQ(h->routine[1], HELD_TUMBLING);
  EXPECT_EQ(h->tumbleShape, 1);
  EXPECT_FALSE(h->tumble.velocity[0].x == h->tumble.velocity[1].x && h->tumble.velocity[1].x == h->tumble.velocity[2].x &&
               h->tumble.velocity[0].z == h->tumble.velocity[1].z);
  for (const Vec4& v : h->tumble.velocity) EXPECT_GE(v.y, 40.0f);
}

}  // namespace

namespace {

TEST_F(HeldTest, AShotPlacedObjectVanishesWithItsArea) {
  EmHeldObject* h = Held();
  EmHeldObjectSetArea(h, 250);  // no such area: the removal is refused, the link still goes
  EmHeldObjectSetHitEffect(h, 0, 24);
  Hit(h, 1, Vec4{0, 0, 100, 1});
  Step(h);
  EXPECT_EQ(h->linkedArea, -1);
  EXPECT_EQ(Effects(0, 24), 1);
  Step(h);
  EXPECT_FALSE(UnitIsLive(h));
}

}  // namespace

}  // namespace objem_held_test
