// The weapons that hold no firearm and the throwables in the hand: the empty hands and default holds
// are never drawn and take the player package's motion set 17 (16 for kind 2), the empty hand acts
// only under status flag 104, and the pair of throwables is shown by the stock, the light ones at half
// size.
#include "prog/player/base/pl_flags.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/weapon/hold/hold.h"
#include "prog/world/model/model_data.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_hold_hold_test {
namespace {

class HoldTest : public WeaponObjectTest {};

TEST_F(HoldTest, TheEmptyHandsAreNeverDrawnAndTakeTheKindsMotionSet) {
  struct Case {
    const char* module;
    uint8_t kind;
    uint32_t set;  // the player package's slot
  } const cases[] = {{"rel\\wep00.rel", 0, 17}, {"rel\\wep34.rel", 2, 16}, {"rel\\wep35.rel", 3, 17},
                     {"rel\\wep36.rel", 4, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    PlayerBase* p = Player(0, 0, c.kind);
    UseWeaponPackage(WeaponPackageOf({}, {}));
    WeaponBase* w = Create(c.module, p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(p->bodyParts.weaponMotionSet.block, PlDataBlock(c.set).block);
    for (int i = 0; i < 3; ++i) {
      Step();
      EXPECT_FALSE(w->flags & kWepDrawn);
    }
    w->PutAway();
    Step();
    EXPECT_FALSE(w->flags & kWepDrawn);
  }
}

TEST_F(HoldTest, TheEmptyHandActsOnlyUnderTheUnlimitedThrowFlag) {
  PlayerBase* p = Player(0);
  UseWeaponPackage(WeaponPackageOf({}, {}));
  WeaponBase* w = Create("rel\\wep00.rel", p);
  ASSERT_NE(w, nullptr);
  for (bool flag : {false, true})
    for (bool ready : {false, true}) {
      if (flag)
        StatFlagSet(WEP_STAT_UNLIMITED_THROW);
      else
        StatFlagClear(WEP_STAT_UNLIMITED_THROW);
      g_PadWork.ON = ready ? uint64_t{PL_PAD_READY} : 0;
      EXPECT_EQ(w->ActionAllowed(), flag && ready) << flag << ready;
    }
  StatFlagClear(WEP_STAT_UNLIMITED_THROW);
  g_PadWork.ON = 0;
}

// Creating the empty hands gives the player stock hands 1 and 0, unless status flag 42 keeps his own.
TEST_F(HoldTest, TheEmptyHandsKeepThePlayersHandsUnderFlag42) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    PlayerBase* p = Player(0);
    UseWeaponPackage(WeaponPackageOf({}, {}));
    p->SetLeftHand(3);
    ASSERT_EQ(p->bodyParts.leftPrevious, 3);
    if (keep)
      StatFlagSet(WEP_STAT_KEEP_HANDS);
    else
      StatFlagClear(WEP_STAT_KEEP_HANDS);
    ASSERT_NE(Create("rel\\wep00.rel", p), nullptr);
    EXPECT_EQ(p->bodyParts.leftPrevious, keep ? 3 : 1);
  }
  StatFlagClear(WEP_STAT_KEEP_HANDS);
}

TEST_F(HoldTest, ThePairOfThrowablesIsShownByTheStockAndTheLightOnesAtHalfSize) {
  for (uint8_t weapon : {uint8_t{19}, uint8_t{25}}) {
    SCOPED_TRACE(int{weapon});
    PlayerBase* p = Player(weapon);
    UseWeaponPackage(WeaponPackageOf({}, {}));
    log_.shots = 2;
    WeaponBase* spare = Create("rel\\wep19.rel", p);
    ASSERT_NE(spare, nullptr);
    WeaponBase* hand = WepBase(p->weaponHolder.subWeapon);
    ASSERT_NE(hand, nullptr);
    const float size = weapon == 25 ? 0.5f : 1.0f;
    EXPECT_EQ(spare->parts->scale.x, size);
    EXPECT_EQ(hand->parts->scale.x, size);
    struct Stock {
      uint32_t shots;
      bool spareShown, handShown;
    } const stocks[] = {{2, true, true}, {1, false, true}, {0, false, false}, {3, true, true}};
    for (const Stock& s : stocks) {
      log_.shots = s.shots;
      spare->SetupOwnerMotions();
      EXPECT_EQ((spare->showBits & WEP_SHOW_PERMISSION_FIRST) != 0, s.spareShown) << s.shots;
      EXPECT_EQ((hand->showBits & WEP_SHOW_PERMISSION_FIRST) != 0, s.handShown) << s.shots;
    }
  }
}

// The communicator device of a call is a held prop on the player's joint 16, turned into the grip, and
// follows him: drawn while he is.
TEST_F(HoldTest, TheCommunicatorDeviceHangsOnThePlayersJointSixteen) {
  PlayerBase* p = Player(0);
  auto* device = static_cast<ModelObject*>(g_ObjPool.CreateFromEnd(WEP_KIND_HELD_PROP));
  ASSERT_NE(device, nullptr);
  Bytes model = pltest::BodyModel(), textures = worldtest::TexturePack();
  ASSERT_NE(ModelSetData(device, model.data(), uint32_t(model.size()), textures.data(), uint32_t(textures.size())),
            nullptr);
  SsCommDeviceHold(device, p);
  WeaponBase* held = WepBase(dynamic_cast<HeldWeapon*>(device));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->owner, p);
  EXPECT_EQ(device->parts->parent, ModelGetPart(p, 16));
  EXPECT_FLOAT_EQ(device->parts->position.x, 111.0f);
  EXPECT_FLOAT_EQ(device->parts->position.z, 66.0f);
  EXPECT_FLOAT_EQ(device->parts->rotation.z, -0.73304f);
  p->flags &= ~kWepDrawn;
  device->Move();
  EXPECT_FALSE(device->flags & kWepDrawn);  // hidden with him
}

}  // namespace
}  // namespace weapon_hold_hold_test
}  // namespace weptest
