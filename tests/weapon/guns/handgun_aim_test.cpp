// Weapon 2 built by its module and aimed by the single-shot family: the family's poses are none of the
// package's motions the gun binds for the player's walks and turns; every frame of the hold draws the
// gun's aim ray from its muzzle on the hand, whose hold-fire mark keeps a press from firing; and the
// shot leaves the hand along its -x axis, told to the enemies as coming from the muzzle.
#include <cmath>
#include <numbers>
#include <set>

#include "prog/player/family/single.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/weapon/base/weapon_aim.h"
#include "prog/world/collision/hit_system.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_guns_handgun_aim_test {
namespace {

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

class HandgunAimTest : public WeaponObjectTest {
 public:
  // The player holding weapon 2 on a package whose every slot is a motion as long as its number.
  WeaponBase* Armed() {
    PlayerBase* p = Player(2);
    UseWeaponPackage(WeaponPackageOf({5}, {4}));
    WeaponBase* w = Create("rel\\wep02.rel", p);
    EXPECT_EQ(PlWeaponReadyHook, WepFamilySingle);
    return w;
  }
  // Ready held until the aim hold stands.
  static void ToHold() {
    const PlayerBase* p = PlPlayer();
    for (int i = 0; i < 60 && !(p->routine[1] == PL_NORMAL_WEAPON_READY && p->routine[2] == 1 && p->routine[3] == 1);
         ++i)
      Step(kReady);
    ASSERT_EQ(Routine(), "(0,6,1,1)");
  }
  // A point of the right hand's frame in the world.
  static Vec4 InHand(const Vec4& v) {
    Vec4 out;
    MtxApplyPoint(&ModelGetJoint(PlPlayer(), 10)->world, &v, &out);
    return out;
  }
  // A wall across x on the shot collision system, of surface row 0 (hold-fire or not).
  void ShotWall(float x, bool holdFire) {
    wall_ = pltest::RoomMesh({pltest::Wall{-8000.0f, 8000.0f, x, -8000.0f, 8000.0f, 0, 2}});
    HitSystemInit(1, 8, wall_.data(), static_cast<uint32_t>(wall_.size()));
    HitSurfaceRow row{};
    row.lead = holdFire ? 0x2 : 0;
    HitSysSetSlotParams(&HitSysEat, HitAttrRowIndex(0), &row);
  }
  static float Distance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

  Bytes wall_;
};

TEST_F(HandgunAimTest, TheFamilysPosesAreNoneOfTheMotionsTheGunBindsForThePlayer) {
  ASSERT_NE(Armed(), nullptr);
  PlayerBase* p = PlPlayer();
  std::set<int> bound;
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    if (const MotionData* m = PlEntryMotion(&p->motionTable->entries[e])) bound.insert(m->frameWord);
  ASSERT_TRUE(bound.count(16) && bound.count(20));  // the walk and the run among them
  // Ready, a shot, the hold again and the lower played out.
  std::set<int> played;
  const auto step = [&](uint64_t pads) {
    Step(pads);
    // From the family's first step on (the frame the ready is asked for still plays the idle).
    const bool aiming = p->routine[1] == PL_NORMAL_WEAPON_READY && (p->routine[2] || p->routine[3]);
    const bool lowering = p->routine[1] == PL_NORMAL_IDLE && p->routine[2] == 2;
    if (aiming || lowering) played.insert(Playing());
  };
  for (int i = 0; i < 40; ++i) step(kReady);
  step(kFire);
  for (int i = 0; i < 50; ++i) step(kReady);
  for (int i = 0; i < 10; ++i) step(0);
  EXPECT_EQ(shots_.shots.size(), 1u);
  const WepFamilySlots& s = kWepSlotsHandgun;
  EXPECT_EQ(played, (std::set<int>{int(s.aimIn), int(s.hold.level), int(s.fire.level), int(s.lower)}));
  for (int slot : played) EXPECT_FALSE(bound.count(slot)) << "slot " << slot << " is one the gun binds";
  EXPECT_LT(std::hypot(p->position.x, p->position.z), 1.0f);  // no walk or run carried him off
}

TEST_F(HandgunAimTest, TheHoldDrawsTheAimRayEveryFrameAndItsHoldFireMarkKeepsAPressFromFiring) {
  WeaponBase* w = Armed();
  ASSERT_NE(w, nullptr);
  ToHold();
  log_.trails.clear();
  Steps(5, kReady);
  EXPECT_EQ(log_.trails.size(), 5u);  // the beam of each frame
  EXPECT_LT(Distance(w->muzzle, InHand(WeaponMuzzleTable(2))), 1.0f);
  // A hold-fire surface 5000 along the ray: a press fires nothing, uses no round; a plain one fires.
  for (const bool holdFire : {true, false}) {
    ShotWall(w->muzzle.x - 5000.0f, holdFire);
    Step(kReady);
    Step(kFire);
    Steps(20, kReady);
    EXPECT_EQ(shots_.shots.size(), holdFire ? 0u : 1u) << holdFire;
    EXPECT_EQ(log_.shots, holdFire ? 5u : 4u) << holdFire;
  }
}

TEST_F(HandgunAimTest, TheShotLeavesTheHandAlongItsMinusXAxisToldFromTheMuzzle) {
  WeaponBase* w = Armed();
  ASSERT_NE(w, nullptr);
  ToHold();
  // The hand turned so that its -x axis points where he faces (+z); no motion of the package moves it.
  constexpr float kQuarter = std::numbers::pi_v<float> / 2;
  ModelGetJoint(PlPlayer(), 10)->rotation = Vec4{0.0f, kQuarter, -kQuarter, 0.0f};
  Steps(2, kReady);
  Step(kFire);
  Step(kReady);  // the fire step's first frame shoots
  ASSERT_EQ(shots_.shots.size(), 1u);
  const pltest::ShotRecord& shot = shots_.shots[0];
  EXPECT_LT(Distance(shot.from, InHand(Vec4{234.5f, -24.0f, 38.33f, 1.0f})), 1.0f);
  EXPECT_NEAR(shot.to.z - shot.from.z, 50000.0f, 1.0f);
  EXPECT_LE(std::fabs(shot.to.x - shot.from.x), 200.0f);  // the spread across it
  EXPECT_LE(std::fabs(shot.to.y - shot.from.y), 200.0f);
  // The enemies hear it from the muzzle the hold's ray found, on the turned hand.
  EXPECT_LT(Distance(w->muzzle, InHand(WeaponMuzzleTable(2))), 1.0f);
  const float* last = g_SystemWork->lastShotPoint;
  EXPECT_LT(Distance(Vec4{last[0], last[1], last[2], 1.0f}, w->muzzle), 0.01f);
}

}  // namespace
}  // namespace weapon_guns_handgun_aim_test
}  // namespace weptest
