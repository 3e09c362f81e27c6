// The single-shot launcher of weapon 13: variant 1 locks on to a target within 30 degrees of the
// player's facing (and launches at once otherwise), and the spent launcher is dropped as a copy of
// kind 35 lying 100 above the floor under it.
#include <cmath>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/weapon/launchers/launcher13.h"
#include "prog/weapon/launchers/launcher_shot.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_launchers_launcher13_test {
namespace {

class Launcher13Test : public WeaponObjectTest {
 public:
  WeaponBase* Launcher(uint8_t variant) {
    PlayerBase* p = Player(13, variant);
    UseWeaponPackage(WeaponPackageOf({}, {}));
    return Create("rel\\wep13.rel", p);
  }
  static ObjLauncherShot* LoadedShot() {
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      if (auto* s = dynamic_cast<ObjLauncherShot*>(static_cast<RoomObject*>(u)); s && UnitIsLive(u)) return s;
    return nullptr;
  }
};

TEST_F(Launcher13Test, Variant1LocksOnToATargetWithin30Degrees) {
  for (float degrees : {20.0f, 40.0f}) {
    SCOPED_TRACE(degrees);
    ObjPoolInit(kPoolSlots);  // the last round's launcher and shot gone
    WeaponBase* w = Launcher(1);
    ASSERT_NE(w, nullptr);
    PlayerBase* p = PlPlayer();
    ObjLauncherShot* shot = LoadedShot();
    ASSERT_NE(shot, nullptr);
    auto* target = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    ASSERT_NE(target, nullptr);
    const float a = degrees * 3.1415927f / 180.0f;
    target->position = Vec4{p->position.x + 3000.0f * std::sin(p->rotation.y + a), p->position.y,
                            p->position.z + 3000.0f * std::cos(p->rotation.y + a), 1.0f};
    target->hp = 10;
    p->lockTarget.Set(target);
    SysFlagClear(WEP_SYS_FLAG_LAUNCHER_LOCK);
    WepSetState(w, WEP_STATE_FIRE);
    Step();
    const bool locked = degrees < 30.0f;
    EXPECT_EQ(SysFlagTest(WEP_SYS_FLAG_LAUNCHER_LOCK), locked);
    EXPECT_EQ(shot->routine[0] == SHOT_FLYING, !locked);  // locked: the family launches it later
    p->lockTarget.Clear();
    SysFlagClear(WEP_SYS_FLAG_LAUNCHER_LOCK);
  }
}

TEST_F(Launcher13Test, TheSpentLauncherIsDroppedAsAKind35Copy100AboveTheFloor) {
  WeaponBase* w = Launcher(0);
  ASSERT_NE(w, nullptr);
  log_.Since();
  WepSetState(w, WEP_STATE_EXTRA);
  Step();
  WeaponBase* copy = nullptr;
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
    if (auto* l = dynamic_cast<WepLauncher13*>(static_cast<RoomObject*>(u)); l && l != w && UnitIsLive(u)) copy = l;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->id, 35);
  EXPECT_NEAR(copy->position.y, 100.0f, 0.01f);  // the test room's floor is at 0
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(log_.Count("snd 2/3"), 1);
  EXPECT_FALSE(w->showBits & WEP_SHOW_PERMISSION_FIRST);  // the held one hidden
}

}  // namespace
}  // namespace weapon_launchers_launcher13_test
}  // namespace weptest
