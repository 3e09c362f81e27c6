// The toppler: its push zone, pushes, blasts, the shake and the record word.
#include <cmath>

#include "objem/objem_fixtures.h"

namespace objem_toppler_test {

namespace {

using objemtest::ObjemTest;

class TopplerTest : public ObjemTest {};

TEST_F(TopplerTest, TheZoneHoldsEachSideAtItsLimit) {
  EmToppler* t = Toppler(0, Vec4{1000, 0, 2000, 1}, 1.5707964f);
  // The position is compared with stored extents, so nothing can be clamped until EmTopplerSetZone
  // has been called.
  EXPECT_FALSE(EmTopplerInZone(t, 0));  // no zone yet
  EmTopplerSetZone(t, 100, 200, 300, -50);
  EXPECT_EQ(t->zone[3], 0.0f);  // a negative extent is 0
  struct Case {
    int side;
    Vec4 local;      // where the push left it, in the zone's frame
    bool clamped;
    Vec4 expected;
  };
  // The extents set above limit +z to 100, +x to 200, -z to 300 and -x to 0, and a side checks one
  // of them. Side 0 tests -z, so z -500 is brought back to -300 while -200 stays; side 3 tests -x,
  // so x -10 returns to 0 while x 50 is left alone.
  const Case cases[] = {
      {0, {0, 0, -500, 1}, true, {0, 0, -300, 1}}, {0, {0, 0, -200, 1}, false, {0, 0, -200, 1}},
      {1, {500, 0, 0, 1}, true, {200, 0, 0, 1}},   {2, {0, 0, 500, 1}, true, {0, 0, 100, 1}},
      {3, {-10, 0, 0, 1}, true, {0, 0, 0, 1}},     {3, {50, 0, 70, 1}, false, {50, 0, 70, 1}},
  };
  for (const Case& c : cases) {
    // The zone is a quarter turn round, so a limit applied along the world's axes instead of the
    // zone's would leave the toppler in the wrong place.
    t->position = EmYawFramePoint(t->zonePosition, t->zoneYaw, c.local.x, c.local.y, c.local.z);
    // True means that the limit stopped the toppler and its position was written back; a place
    // within the limit gives false and is not changed.
    EXPECT_EQ(EmTopplerInZone(t, c.side), c.clamped) << c.side;
    const Vec4 want = EmYawFramePoint(t->zonePosition, t->zoneYaw, c.expected.x, 0, c.expected.z);
    EXPECT_NEAR(t->position.x, want.x, 1e-2f) << c.side;
    EXPECT_NEAR(t->position.z, want.z, 1e-2f) << c.side;
  }
}

TEST_F(TopplerTest, AKindOneTopplerSurvivesOneNearBlastOnItsBody) {
  EmToppler* t = Toppler(1);
  // The distance is held squared: 1000 units here counts as near, the 7000 used below as far.
  t->hitShape.lastDistance[0] = 1000.0f * 1000.0f;
  Hit(t, 7, t->position, &t->hitShape);
  Step(t);
  EXPECT_GT(t->hp, 0);
  EXPECT_EQ(t->routine[1], TOPPLER_STANDING);
  // The first near blast uses up the guard, so the same hit repeated finds none and breaks the
  // toppler.
  EXPECT_EQ(t->blastGuard, 0.0f);
  Hit(t, 7, t->position, &t->hitShape);
  Step(t);
  EXPECT_EQ(t->hp, 0);
  EXPECT_EQ(t->routine[1], TOPPLER_BROKEN);
  EXPECT_EQ(Word(2), OBJEM_RECORD_DESTROYED);
  // A near blast breaks any other kind at once; a far one only shows the hit.
  EmToppler* plain = Toppler(0, Vec4{5000, 0, 0, 1}, 0.0f, 4);
  plain->hitShape.lastDistance[0] = 7000.0f * 7000.0f;
  Hit(plain, 8, plain->position, &plain->hitShape);
  Step(plain);
  EXPECT_GT(plain->hp, 0);
  plain->hitShape.lastDistance[0] = 0.0f;
  Hit(plain, 8, plain->position, &plain->hitShape);
  Step(plain);
  EXPECT_EQ(plain->routine[1], TOPPLER_BROKEN);
}

TEST_F(TopplerTest, OnlyAKindOneToppleFromBehindTopplesEveryOtherPushBreaks) {
  struct Case {
    int kind;
    Vec4 from;  // the toppler faces +z from the origin
    uint8_t subState;
  };
  // Kind and direction decide together: kind 1 topples when pushed from -z, behind it, but breaks
  // from the front or the side, and kind 0 breaks even from behind.
  const Case cases[] = {{1, {0, 0, -1000, 1}, TOPPLER_TOPPLING},
                        {1, {0, 0, 1000, 1}, TOPPLER_BROKEN},
                        {1, {1000, 0, 0, 1}, TOPPLER_BROKEN},
                        {0, {0, 0, -1000, 1}, TOPPLER_BROKEN}};
  for (const Case& c : cases) {
    EmToppler* t = Toppler(c.kind);
    EmTopplerPushFrom(t, &c.from);
    EXPECT_EQ(t->routine[1], c.subState) << c.kind << " " << c.from.z;
    g_EnemyPool.ReleaseNow(t);
  }
}

TEST_F(TopplerTest, AShakeLeavesAtLeastOneHitPoint) {
  EmToppler* t = Toppler(0);
  // So few hit points that the shake runs into its floor of 1.
  t->hp = 30;
  EmTopplerShake(t);
  Step(t, 8);
  EXPECT_EQ(t->hp, 1);
  EXPECT_EQ(t->routine[1], TOPPLER_STANDING);
  EXPECT_EQ(Sounds(OBJEM_ROOM_SOUND, 95), 1);
}

TEST_F(TopplerTest, ATopplerBrokenOnARecordIsHiddenSilently) {
  // Marked before the toppler is built, as a return to the room would find it.
  Word(2) = OBJEM_RECORD_DESTROYED;
  EmToppler* t = Toppler(0);
  Step(t);
  EXPECT_EQ(t->hp, 0);
  EXPECT_FALSE(t->flags & OBJEM_FLAG_DRAWN);
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(t->boxes[0], nullptr);
}

TEST_F(TopplerTest, AToppledObjectInTheSwingBlocksTheDoorAndHalvesItsStrike) {
  EmDoor* d = Door();
  EmToppler* t = Toppler(0, Vec4{-650, 0, 300, 1});
  EXPECT_FALSE(EmDoorIsClear(d));
  EXPECT_EQ(EmDoorGetState(d), EM_DOOR_PROPPED);
  EXPECT_FALSE(EmPointClearOfTopplers(&t->position));
  const Vec4 at{-650, 0, -800, 1};
  EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, &at, 1);
  Step(d);
  EXPECT_EQ(d->hp, 975);
}

}  // namespace

namespace {

TEST_F(TopplerTest, ACollapseBreaksItWithTheCommandsDirectionForKindFour) {
  for (const int kind : {0, 4}) {
    // Both kinds break, but only kind 4 notes the command in routine[3]; for kind 0 it stays 0.
    EmToppler* t = Toppler(kind);
    EmTopplerCollapse(t, nullptr);
    EXPECT_EQ(t->routine[1], TOPPLER_BROKEN);
    EXPECT_EQ(t->routine[3], kind == 4 ? TOPPLE_COMMAND : 0);
    g_EnemyPool.ReleaseNow(t);
  }
  // A charging creature's collapse reaches the toppler through the enemy code's port.
  EmToppler* t = Toppler(4);
  // The port passes no second argument and has to end in the same state as the direct call with
  // null.
  EmObjemPortGet().EmTopplerCollapse(t);
  EXPECT_EQ(t->routine[1], TOPPLER_BROKEN);
  EXPECT_EQ(t->routine[3], TOPPLE_COMMAND);
}

}  // namespace

}  // namespace objem_toppler_test
