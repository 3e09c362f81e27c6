// The script interface's edge cases (the drop by kind and hit points, the goal's heights and while
// carrying, the quiet end, hunting on the merchant and the dead), and the event cameras and the shot:
// the presets, the pull-in against a wall, a shot that never hits its shooter, a hit's blow, a held
// hit timer kept.
#include <gtest/gtest.h>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/cameras.h"
#include "prog/enemy/family/script.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"

namespace enemy_family_script_cameras_test {

namespace {

using family_test::FamilyTest;

class ScriptTest : public FamilyTest {};

TEST_F(ScriptTest, DropHeldByKindAndHitPoints) {
  EmCommon* u = Enemy();
  struct Case {
    uint8_t kind;
    int16_t hp;
    uint32_t ai;
    bool dropped;
  };
  const Case cases[] = {
      {7, 301, 0, false}, {7, 300, 0, true}, {11, 301, 0, false}, {5, 1000, 0, true},
      {9, 0, 0, false},   {8, 0, 0, false},  {8, 0, EM_AI_TOOL_RUNNING, true},
      {4, 0, 0, false},   {4, 0, EM_AI_TOOL_RUNNING, false},
  };
  for (const Case& c : cases) {
    EnemyBase* object = enemy_test::Plain(0x30);
    u->heldObject.Set(object);
    u->heldKind = c.kind;
    u->hp = c.hp;
    u->aiFlags = c.ai;
    u->DropHeldObject();
    EXPECT_EQ(!u->heldObject.Held(), c.dropped) << int(c.kind) << " " << c.hp;
  }
  // Kind 4 only loses its running state once the enemy is dead.
  EXPECT_FALSE(u->aiFlags & EM_AI_TOOL_RUNNING);
  EXPECT_EQ(u->heldKind, 4);
  // The merchant keeps everything.
  u->variant = 6;
  u->heldKind = 5;
  u->DropHeldObject();
  EXPECT_TRUE(u->heldObject.Held());
}

TEST_F(ScriptTest, SetGoalHeightsAndWhileCarrying) {
  EmCommon* u = Enemy();
  const Vec4 above{0, 5000, 3000, 1};
  u->ScriptCommandTo(&above, 9);
  EXPECT_EQ(u->GetOrderMode(), 9u);
  EXPECT_FLOAT_EQ(u->orderPoint.y, 5000.0f);  // no floor: the given height
  EXPECT_FLOAT_EQ(u->goalPoint.y, 5000.0f);
  u->aiFlags |= EM_AI_PARTNER_HELD;
  const Vec4 other{100, 0, 0, 1};
  u->ScriptCommandTo(&other, 1);
  EXPECT_EQ(u->GetOrderMode(), 9u);  // carrying: nothing changes
  EXPECT_FLOAT_EQ(u->orderPoint.x, 0.0f);
}

TEST_F(ScriptTest, DieQuietlyIsSilentAndDone) {
  EmCommon* u = Enemy();
  auto* object = static_cast<EnemyBase*>(g_EnemyPool.Create(0x52));  // the held object's own class
  object->hp = 100;
  u->heldObject.Set(object);
  u->heldKind = 5;
  u->flags |= EM_FLAG_DRAWN;
  enemy_test::EffectLog::Calls().clear();
  u->Vanish();
  EXPECT_TRUE(enemy_test::EffectLog::Calls().empty());
  EXPECT_EQ(u->IsVanished(), 1);
  EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE);
  EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
  EXPECT_FALSE(EmFlagTest(u, EM_STATE_AWAKE));
  EXPECT_FALSE(u->heldObject.Held());
  EXPECT_EQ(u->heldKind, 0);
  EXPECT_EQ(object->hp, 0);  // removed, not thrown
}

TEST_F(ScriptTest, HuntingOnTheMerchantAndTheDead) {
  EmCommon* u = Enemy();
  EmFlagSet(u, EM_STATE_AWAKE);
  u->StartHunting();
  EXPECT_EQ(u->IsHunting(), 1);
  EXPECT_EQ(u->huntedOnce, 1);
  u->hp = 0;
  EXPECT_EQ(u->IsHunting(), 0);  // the bit stays but a dead enemy does not hunt
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
  u->StopHunting();
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
  u->hp = 100;
  u->variant = 6;
  u->StopHunting();
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
}

class CamerasTest : public FamilyTest {
 protected:
  static void WallAcross(float z, uint32_t attributes = 0) {
    HitSystemInit(1, 8, nullptr, 0);
    const Vec4 c[4] = {{-8000, -4000, 0, 1}, {8000, -4000, 0, 1}, {8000, -4000, 10, 1}, {-8000, -4000, 10, 1}};
    const Vec4 at{0, 0, z, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysEat, &at, &still, c, 12000, attributes, HIT_PROC_WALLS), nullptr);
  }
};

TEST_F(CamerasTest, PresetsByKindAndLanguage) {
  g_OptionWork->language2 = 0;
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(1).eye.x, 762.0f);
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(2).fov, 30.0f);
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(3).target.z, 90.0f);
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(9).eye.y, 3074.7f);
  g_OptionWork->language2 = 1;
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(1).eye.x, -651.2f);
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(3).eye.z, -543.1f);
  EXPECT_FLOAT_EQ(EmCommonCamPresetPoints(4).eye.x, -957.6f);
  g_OptionWork->language2 = 0;
  EXPECT_FLOAT_EQ(EmCommonCamPresetBPoints(1).eye.y, 1590.1884f);
  EXPECT_FLOAT_EQ(EmCommonCamPresetBPoints(7).target.x, -122.0f);
  // The preset is taken at once from the player's frame, as the current camera.
  EmCommon* u = Enemy();
  PlayerAt({1000, 0, 0, 1});
  EmCloseCamera(2, u, 0);
  EXPECT_FLOAT_EQ(u->camera.eye.x, 1120.0f);
  EXPECT_FLOAT_EQ(u->camera.fov, 30.0f);
  EXPECT_NEAR(u->camera.distance, std::sqrt(110.8f * 110.8f + 171.1f * 171.1f + 1267.6f * 1267.6f), 0.5f);
  EXPECT_EQ(g_CamController.overrideBlock, &u->camera);
}

TEST_F(CamerasTest, ThePullInKeepsTheEyeBeforeAWall) {
  WallAcross(-1000);
  Vec4 eye{0, 0, -1500, 1};
  const Vec4 target{0, 0, 1000, 1};
  EmCommonCamPullIn(&eye, target);
  EXPECT_NEAR(eye.z, -1000.0f + EM_CAM_PULL, 15.0f);
  // Without a wall (or through one the pull-in's mask leaves out) the eye ends where it was.
  WallAcross(-1000, EM_CAM_PULL_MASK);
  Vec4 free{0, 0, -1500, 1};
  EmCommonCamPullIn(&free, target);
  EXPECT_NEAR(free.z, -1500.0f, 0.01f);
}

TEST_F(CamerasTest, TheShotNeverHitsItsShooterAndKeepsAHeldTimer) {
  EmCommon* u = Enemy();
  u->rotation.y = 0.0f;
  u->CalcMatrix();
  ModelLinkPartMatrices(u);
  family.shots.clear();
  u->hitRecord.timer = 0;
  EXPECT_EQ(EmCommonFireShot(u), 0);
  ASSERT_EQ(family.shots.size(), 1u);
  EXPECT_EQ(family.shots[0].kind, 12);
  EXPECT_EQ(family.shots[0].flags, 3);
  EXPECT_FLOAT_EQ(family.shots[0].radius, 6000.0f);
  EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING);  // its own shapes were left out
  // A held timer (0x80) comes back after the shot.
  u->hitRecord.timer = 0x85;
  EmCommonFireShot(u);
  EXPECT_EQ(u->hitRecord.timer, 0x85);
}

TEST_F(CamerasTest, AHitIsABlowOfReach400AndDamage900) {
  EmCommon* u = Enemy();
  ModelLinkPartMatrices(u);
  // The shot runs along -x of part 10's frame: put the player there.
  const Vec4 muzzle = EmPartPoint(u, 10, 0, 0, -80);
  const Vec4 far = EmPartPoint(u, 10, -3000, 0, 0);
  enemy_test::ScriptedPlayer* p = PlayerAt({far.x, muzzle.y - 900, far.z, 1});
  enemy_test::Capsule(p, 0, 400, 1800);
  p->CalcMatrix();
  enemy_test::RandScript::Set({0, 0});
  g_SystemWork->game.playerHp = 1000;
  ASSERT_EQ(EmCommonFireShot(u), 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 100);
}

}  // namespace

}  // namespace enemy_family_script_cameras_test
