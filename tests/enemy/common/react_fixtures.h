// What the tests of the common family's hit intake, damage, death and hold states share: the family's
// fixture with the mash counter and the throw-offs answered by the stand-in, the alert-event pool, a
// hit posted on a shape of the enemy's own chain by its joint, and the motions of the states put into
// the package (the family's motion n is slot 1024 + n).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "enemy/family/family_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "world/world_fixtures.h"

namespace react_test {

using enemy_test::Bytes;
using enemy_test::RandScript;

class ReactServices : public family_test::FamilyServices {
 public:
  void PlMashReset() override { mash = 0, ++mashResets; }
  void PlMashCount() override { mash += mashPerFrame; }
  int32_t PlMashGet() override { return mash; }
  void ObjScatter(ModelObject* prop, const Vec4*, int mode) override { scattered.push_back({prop, mode}); }
  void ObjEnemyPropDarken(ModelObject* prop) override { darkened.push_back(prop); }
  void ObjCabinDetachUnit(ModelObject* cabin, EnemyBase* unit) override { detached.push_back({cabin, unit}); }
  void Em60Launch(EnemyBase* object, const Vec4*, float) override { guardScattered.push_back(object); }
  int32_t mash = 0, mashPerFrame = 0, mashResets = 0;
  std::vector<std::pair<ModelObject*, int>> scattered;
  std::vector<ModelObject*> darkened;
  std::vector<std::pair<ModelObject*, EnemyBase*>> detached;
  std::vector<EnemyBase*> guardScattered;
};

// The routine bytes as "main sub step argument".
inline std::string Bytes4(const EnemyBase* u) {
  std::ostringstream s;
  s << int(u->routine[0]) << " " << int(u->routine[1]) << " " << int(u->routine[2]) << " " << int(u->routine[3]);
  return s.str();
}

class ReactTest : public family_test::FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    EmPortsBindAll(&react);
    randState_ = MathRandState();
    // The test's own alert events: a pool an earlier test left went with its heap.
    AlertEventPoolCreate(&g_AlertEventPool);
    playerKind_ = g_SystemWork->game.playerKind;
    g_SystemWork->game.playerKind = 0;
  }
  void TearDown() override {
    for (uint32_t flag : {34u, 46u, 48u, 50u}) StatFlagClear(flag);  // the intake's and the holds' own
    std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);  // the kills
    g_SystemWork->game.playerKind = playerKind_;
    AlertEventPoolDestroy(&g_AlertEventPool);
    FamilyTest::TearDown();
    MathRandSeed(randState_);  // the shared generator as the tests after these found it
  }
  // The room's alert events cleared.
  static void ClearAlerts() {
    AlertEventPoolDestroy(&g_AlertEventPool);
    AlertEventPoolCreate(&g_AlertEventPool);
  }

  // The enemy's own shape of the joint (null when it has none).
  static HitShape* ShapeOf(EmCommon* u, int joint) {
    for (HitShape* s = &u->hitShape; s; s = s->next)
      if (s->joint == joint) return s;
    return nullptr;
  }
  // A hit of the kind posted on the enemy's shape of the joint, recorded at the squared distance.
  static void Hit(EmCommon* u, uint8_t kind, int joint, float distance2 = 1.0e8f, const Vec4& at = {0, 1000, 3000, 1}) {
    HitShape* s = ShapeOf(u, joint);
    if (s) s->lastDistance[0] = distance2;
    EmHitSet(&u->hitRecord, 0, 0, kind, &at, 0, s ? static_cast<const void*>(s) : &u->hitShape);
  }
  // A live common enemy at the place, in move sub-state 0, with the hit points.
  EmCommon* Standing(uint8_t variant = 0, int16_t hp = 500, const Vec4& at = {0, 0, 0, 1}) {
    EmCommon* u = Member(at, 0.0f, variant);
    if (!u) return nullptr;
    u->variant = variant;  // the module's set-up may give the id another
    u->hp = u->hpMax = hp;
    u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = u->routine[2] = u->routine[3] = 0;
    return u;
  }
  // A family motion of the frames, with a key table in slot `keys` (0 none) whose frames carry events.
  struct MotionDef {
    uint32_t motion;
    uint16_t frames;
    uint32_t keys = 0;
    std::vector<std::pair<int, uint8_t>> events = {};
  };
  // A common enemy set up on the package with the family's motions added, in move sub-state 0.
  EmCommon* WithMotions(std::initializer_list<MotionDef> motions, uint8_t variant = 0, const Vec4& at = {0, 0, 0, 1}) {
    enemy_test::PackBuilder p = enemy_test::CommonPack();
    for (const MotionDef& m : motions) {
      p.Slot(1024 + m.motion, enemy_test::StandMotion(m.frames));
      if (!m.keys) continue;
      p.Slot(1024 + m.keys, enemy_test::KeyTable(m.frames, m.events));
    }
    Bytes pack = p.Build();
    EmCommon* u = NewCommon(0x10, variant, &pack);
    if (!u) return nullptr;
    u->position = u->prevPosition = at;
    u->setNumber = 1;
    u->Move();
    u->variant = variant;
    u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = u->routine[2] = u->routine[3] = 0;
    return u;
  }
  // The damage or death routine of this frame as the dispatchers run it (their per-frame bit first).
  static void Damage(EmCommon* u) { EmCommonRoutineDamage(u); }
  static void Die(EmCommon* u) { EmCommonRoutineDie(u); }

  ReactServices react;

 private:
  uint16_t randState_ = 0;
  uint8_t playerKind_ = 0;
};

}  // namespace react_test
