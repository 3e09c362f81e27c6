// What every object enemy shares: the factory, the effect banks of enemy types, the camera's door axis.
#include <cmath>
#include <string>

#include "objem/objem_fixtures.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em50/em50.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/frame/objem_effect_bank.h"

namespace objem_frame_test {

namespace {

using objemtest::ObjemTest;

// A result of -1 means no bank, also for the types 0 and -1. Banks may be shared: 17, 24 and 32
// all give 16. Registering fails both for a type without a bank and for one whose module is not
// loaded.
TEST(EmTypeEffectBank, TheTypesWithABankAndTheRest) {
  const struct {
    int type, bank;
  } cases[] = {{3, 4},   {4, 7},   {16, -1}, {17, 16}, {24, 16}, {32, 16}, {33, -1}, {34, 26}, {43, 35},
               {44, 36}, {45, 37}, {46, -1}, {47, 39}, {48, 40}, {49, 41}, {50, 42}, {53, 44}, {54, 45},
               {57, 47}, {63, 52}, {64, -1}, {0, -1},  {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(EmTypeEffectBank(c.type), c.bank) << c.type;
  EXPECT_FALSE(EmTypeEffectRegister(16));  // no bank
  EXPECT_FALSE(EmTypeEffectRegister(17));  // no module loaded
}

class FrameTest : public ObjemTest {};

// The casts check the class actually built, not the id stored in the unit.
TEST_F(FrameTest, ThePoolBuildsTheClassOfEachIdAndADoorFromTheEnd) {
  auto* held = static_cast<EnemyBase*>(g_EnemyPool.Create(OBJEM_HELD_OBJECT));
  auto* toppler = static_cast<EnemyBase*>(g_EnemyPool.Create(OBJEM_TOPPLER));
  auto* panel = static_cast<EnemyBase*>(g_EnemyPool.Create(OBJEM_VAULT_PANEL));
  auto* other = static_cast<EnemyBase*>(g_EnemyPool.Create(0x5B));
  EXPECT_NE(dynamic_cast<EmHeldObject*>(held), nullptr);
  EXPECT_NE(dynamic_cast<EmToppler*>(toppler), nullptr);
  EXPECT_NE(dynamic_cast<EmVaultPanel*>(panel), nullptr);
  EXPECT_EQ(dynamic_cast<EmDoor*>(other), nullptr);
  // 0x50 is a class of its own; 0x54 has none.
  EXPECT_NE(dynamic_cast<Em50*>(static_cast<EnemyBase*>(g_EnemyPool.Create(OBJEM_50))), nullptr);
  EXPECT_EQ(g_EnemyPool.Create(EM_ID_OBJECT_NONE), nullptr);
  EXPECT_EQ(held->flags & EM_FLAGS_NEW, EM_FLAGS_NEW);
  EmDoor* door = Door();
  // Earlier units are still live, yet the door sits in the pool's last slot, Capacity() - 1.
  EXPECT_EQ(static_cast<void*>(door), static_cast<void*>(g_EnemyPool.UnitAt(g_EnemyPool.Capacity() - 1)));
  EXPECT_EQ(door->hp, 1000);
  EXPECT_TRUE(EmFlagTest(door, OBJEM_STATE_INTACT));
}

// A refused creation must return null and also free its slot; the empty live list after each group
// shows that no half-built unit remains.
TEST_F(FrameTest, ModelDataThatCannotBeBoundGivesTheSlotBack) {
  const PlacementData none{};
  const Vec4 at{0, 0, 0, 1};
  EXPECT_EQ(EmDoorCreate(none, &at, &at, 1, 1), nullptr);
  EXPECT_EQ(EmTopplerCreate(none, &at, &at, 1, 1), nullptr);
  EXPECT_EQ(EmVaultPanelCreate(none, &at, &at, 0, 1, nullptr, 0), nullptr);
  EXPECT_EQ(g_EnemyPool.LiveHead(), nullptr);
  // A model block shorter than its header: no unit, and the model's refusal line (said once).
  const PlacementData good = Data(2);
  // The texture is good, so the eight-byte model is the only cause of refusal.
  objemtest::Bytes shortModel(8, 0);
  const EmBlock cut{shortModel.data(), uint32_t(shortModel.size())}, texture{good.texture, good.textureLength};
  // Capture starts after the empty placements, so the text comes from the short models alone. One
  // match is enough for the four calls, as the line is said once.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Em60Create(cut, texture, &at, &at), nullptr);
  EXPECT_EQ(Em5fCreate(cut.data, cut.length, texture.data, texture.length, &at, nullptr, 0), nullptr);
  EXPECT_EQ(EmCarriedPropCreate(cut, texture, &at, &at, 0, 0), nullptr);
  EXPECT_EQ(EmHeldObjectCreate(cut, texture, &at, &at, 0, 34), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("shorter than its"), std::string::npos) << said;
  EXPECT_EQ(g_EnemyPool.LiveHead(), nullptr);
}

TEST_F(FrameTest, AnIgnoredHitKindOnlyClearsThePendingHit) {
  EmDoor* d = Door();
  // The kind is ignored but the pending flag must still drop, while hit points stay at the 1000 a
  // new door has.
  Hit(d, 42, Vec4{-650, 1000, -100, 1});
  Step(d);
  EXPECT_FALSE(d->hitRecord.state & EM_HIT_PENDING);
  EXPECT_EQ(d->hp, 1000);
  EXPECT_TRUE(Played().empty());
}

}  // namespace

namespace {

TEST_F(FrameTest, TheCameraReadsADoorsClosedFacing) {
  EmDoor* d = Door(1, Vec4{0, 0, 0, 1}, 1.0f);
  // With the closed yaw of 1.0 the axis is about (0.84, 0.54); the current yaw of 2.0 would give
  // (0.91, -0.42), so the two cannot be confused.
  d->rotation.y = 2.0f;  // swinging: the closed facing stays
  Vec4 axis{};
  ASSERT_TRUE(EmDoorDirection(d, &axis));
  EXPECT_NEAR(axis.x, std::sin(1.0f), 1e-6f);
  EXPECT_NEAR(axis.z, std::cos(1.0f), 1e-6f);
  auto* plain = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  // The door's id on a unit that is not a door object is refused, so the id alone does not satisfy
  // EmDoorDirection.
  plain->id = OBJEM_DOOR;
  EXPECT_FALSE(EmDoorDirection(plain, &axis));
}

}  // namespace

}  // namespace objem_frame_test
