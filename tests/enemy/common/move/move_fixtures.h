// What the move-state tests share, on the family's fixture (its sound log, floors and walls): a stand-in
// that also records the mounted gun, the cabin, the turret, the held-object throws, the Em60's flight and
// the lever chain; a package with the motions the states name by entry; common enemies placed beside the
// scripted player; and the routine bytes as text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "enemy/enemy_fixtures.h"
#include "enemy/family/family_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace move_test {

using enemy_test::Bytes;
using enemy_test::ScriptedPlayer;

// A mounted gun whose frames are a translation; it records its inputs and answers fire and hits.
struct TestGun : MountedGun {
  Vec4 at{0, 0, 0, 1};
  float yaw = 0.0f, sweepBase = 0.25f;
  std::vector<float> lateral, vertical, turns, sweeps;
  int starts = 0, holds = 0;
  void Pivot(Vec4* out) override { *out = at; }
  void Matrix(Mtx44* out, int) override {
    MtxIdentity(out);
    out->at(3, 0) = at.x, out->at(3, 1) = at.y, out->at(3, 2) = at.z;
  }
  float Yaw() override { return yaw; }
  float SweepBase() override { return sweepBase; }
  void AimLateral(float v) override { lateral.push_back(v); }
  void AimVertical(float v) override { vertical.push_back(v); }
  void Turn(float step) override {
    turns.push_back(step);
    yaw += step;
  }
  void Sweep(float a) override { sweeps.push_back(a); }
  void Hold() override { ++holds; }
  void Start() override { ++starts; }
  bool Hits(const Vec4*) override { return true; }
  bool FiresNow() override { return true; }
};

class MoveServices : public family_test::FamilyServices {
 public:
  MountedGun* MountedGunCreate(int kind) override {
    gunKinds.push_back(kind);
    return gun;
  }
  void Em60Launch(EnemyBase*, const Vec4*, float gravity) override { scatters.push_back(gravity); }
  void EmHeldObjectLaunchArc(ModelObject*, const Vec4* v, const EmAttackParam* attack, float g) override {
    lobs.push_back(*v), rows.push_back(enemy_test::AttackRow(attack)), fallSteps.push_back(g);
  }
  void EmHeldObjectLaunchStraight(ModelObject*, const Vec4* v, const EmAttackParam* attack) override {
    lobs.push_back(*v), rows.push_back(enemy_test::AttackRow(attack));
  }
  void EmHeldObjectLaunchBlade(ModelObject*, const Vec4* v, const EmAttackParam* attack) override {
    lobs.push_back(*v), rows.push_back(enemy_test::AttackRow(attack)), blades.push_back(*v);
  }
  ModelObject* ObjCabinFindMoving() override { return cabin; }
  float ObjCabinMotionFrame(ModelObject*) override { return cabinFrame; }
  void ObjCabinShake(ModelObject*) override { calls.push_back("shake"); }
  void ObjCabinShakeFall(ModelObject*) override { calls.push_back("fall"); }
  void ObjCabinFallMotion(ModelObject*) override { calls.push_back("jolt"); }
  void ObjKind20SetFlag(ModelObject*) override { calls.push_back("turret fires"); }
  void ObjKind20ClearFlag(ModelObject*) override { calls.push_back("turret stops"); }
  bool ObjKind20IsSpent(ModelObject*) override { return spent; }
  void ObjKind20Reload(ModelObject*) override { calls.push_back("reload"); }
  bool ObjKind20IsWrecked(ModelObject*) override { return wrecked; }
  void EmLeverReleaseChain(ModelObject*) override { calls.push_back("lever"); }
  void PartnerSetExtRoutine(EnemyBase*, EmRoutine) override { calls.push_back("partner rides"); }
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override {
    calls.push_back("player rides");
    RecordingServices::PlSetExtRoutine(unit, routine);
  }

  MountedGun* gun = nullptr;
  std::vector<int> gunKinds;
  std::vector<float> scatters;
  std::vector<Vec4> lobs, blades;
  std::vector<int> rows;
  std::vector<float> fallSteps;
  ModelObject* cabin = nullptr;
  float cabinFrame = 0.0f;
  bool spent = false, wrecked = false;
  std::vector<std::string> calls;
};

using family_test::SoundLog;

// The common package with the motions the move states start by entry (frames as given), and the three
// special motions' blocks at entries 0xc00 to 0xc0c.
inline enemy_test::PackBuilder MovePack() {
  enemy_test::PackBuilder p = enemy_test::CommonPack();
  struct E {
    uint32_t entry;
    uint16_t frames;
  };
  for (E e : {E{0x14, 5}, E{0x60, 20}, E{0x58, 20}, E{0x18, 40}, E{0x6bc, 10}, E{0x6c4, 10}, E{0x6cc, 10},
              E{0x20, 10}, E{0x6d4, 10}, E{0x6dc, 10}, E{0x454, 20}, E{0x458, 20}, E{0x84, 12},
              E{0x268, 10}, E{0x26c, 10}, E{0x1cc, 10}, E{0xc00, 12}, E{0xc04, 16}, E{0xc08, 40}, E{0xc0c, 12}})
    p.Entry(e.entry, enemy_test::StandMotion(e.frames));
  p.Entry(0x2b8, enemy_test::WalkMotion(10));  // the gunner's walk in and the brace
  return p;
}

class MoveTest : public family_test::FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    EmPortsBindAll(&moves);
    pack_ = MovePack().Build();
  }

  // A common enemy on the move package, placed with the start kind and flags and set up (its first
  // Move), 500 hit points.
  EmCommon* Placed(uint8_t startKind, uint32_t placeFlags = 0, const Vec4& at = {0, 0, 0, 1}, uint8_t variant = 0,
                   uint8_t behaviour = 0) {
    EmCommon* u = enemy_test::BuildCommon(pack_, 0x10, variant);
    if (!u) return nullptr;
    u->hp = u->hpMax = 500;
    u->startKind = startKind;
    u->placeFlags = placeFlags;
    u->behaviourKind = behaviour;
    u->position = u->prevPosition = at;
    u->setNumber = 1;
    u->Move();
    return u;
  }
  // The scripted player standing still at a place.
  ScriptedPlayer* PlayerAt(const Vec4& at, float yaw = 0.0f) {
    ScriptedPlayer* p = player_ ? player_ : (player_ = NewPlayer());
    p->script = [at, yaw](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at;
      pose.yaw = yaw;
      pose.routine[0] = 0;  // not his normal routine, which holds the enemies' attack cooldown
      return pose;
    };
    p->prevPosition = at;
    return p;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame(player_);
  }
  // A motion of the package's entry, bound for a script slot.
  const MotionData* PackMotion(uint32_t entry) {
    motions_.emplace_back();
    EmPackMotion(Any(), entry, &motions_.back());
    return &motions_.back();
  }
  EnemyBase* Any() { return probe_ ? probe_ : (probe_ = enemy_test::BuildCommon(pack_, 0x10, 0)); }

  static std::string Bytes4(const EnemyBase* u) {
    std::ostringstream s;
    s << int(u->routine[0]) << " " << int(u->routine[1]) << " " << int(u->routine[2]) << " " << int(u->routine[3]);
    return s.str();
  }

  MoveServices moves;
  Bytes pack_;
  ScriptedPlayer* player_ = nullptr;
  EnemyBase* probe_ = nullptr;
  std::deque<MotionData> motions_;
};

}  // namespace move_test
