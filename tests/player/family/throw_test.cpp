// The throwing family: each throw makes its room object (kind and variant by weapon) and uses an item,
// the last item ends the stance, and a pool with no free slot uses nothing.
#include "prog/player/family/throw.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/object/pool/obj_pool.h"

namespace pltest {
namespace player_family_throw_test {
namespace {

class ThrowTest : public WeaponTest {
 public:
  void SetUp() override {
    WeaponTest::SetUp();
    ObjPoolInit(8);
  }
  void TearDown() override {
    ObjPoolClear();
    WeaponTest::TearDown();
  }
  // The throw from the hold to the end of its motion.
  void Throw(PlayerBase* p) {
    ToHold(p, PL_PAD_READY);
    Frame(PL_PAD_READY | PL_PAD_FIRE);
    for (int i = 0; i < 60 && p->routine[1] == PL_NORMAL_WEAPON_READY && p->routine[2] == 2; ++i)
      Frame(PL_PAD_READY);
  }
  static std::vector<std::pair<int, int>> Thrown() {
    std::vector<std::pair<int, int>> out;
    for (BaseObject* b = g_ObjPool.LiveHead(); b; b = b->next) {
      auto* o = static_cast<RoomObject*>(b);
      out.push_back({o->id, o->variant});
    }
    return out;
  }
};

constexpr uint64_t kReady = PL_PAD_READY;

TEST_F(ThrowTest, EachWeaponThrowsItsObjectKindAndVariant) {
  struct Case {
    int weapon, kind, variant;
  } const cases[] = {{19, 26, 0}, {22, 41, 1}, {23, 42, 2}, {42, 42, 0}, {25, 58, 3}, {31, 58, 4}, {32, 58, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(PlThrownKind(c.weapon), c.kind) << c.weapon;
    EXPECT_EQ(PlThrownVariant(c.weapon), c.variant) << c.weapon;
  }
  ObjPoolInit(8);
  PlayerBase* p = Armed(WepFamilyThrow, 22, 3);
  Throw(p);
  EXPECT_EQ(Thrown(), (std::vector<std::pair<int, int>>{{41, 1}}));
  EXPECT_EQ(weapon_.shots, 2);
}

TEST_F(ThrowTest, TheLastItemEndsTheStance) {
  PlayerBase* p = Armed(WepFamilyThrow, 19, 2);
  Throw(p);
  EXPECT_EQ(Routine(), "(0,6,1,4)");  // one left: back to the aim
  EXPECT_TRUE(WepShowFlag(&offHand_, 1));
  Throw(p);
  EXPECT_EQ(weapon_.shots, 0);
  EXPECT_EQ(Routine(), "(0,0,2,0)");  // the last: no aim hold after it
  EXPECT_FALSE(WepShowFlag(&offHand_, 1));
  Frames(3, kReady);
  EXPECT_NE(p->routine[2], 1);  // and with no item left the hold does not throw
}

TEST_F(ThrowTest, APoolWithNoFreeSlotUsesNoItem) {
  PlayerBase* p = Armed(WepFamilyThrow, 19, 2);
  ObjPoolInit(0);
  Throw(p);
  EXPECT_EQ(weapon_.used, 0);
  EXPECT_EQ(weapon_.shots, 2);
  EXPECT_EQ(Routine(), "(0,6,1,4)");
}

}  // namespace
}  // namespace player_family_throw_test
}  // namespace pltest
