// What the tests of the grabs, the carry, the throws and the body link share: the hold states' fixture
// with a stand-in that also records the throws, the screen fill, the room's effect reset and the body
// link's calls; common enemies on a package with the motions these states start by entry (each with
// a key table of the events asked for); and the victim's frame (the routine an enemy handed it, else
// its script).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "enemy/common/react_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/family/decide/em_decide.h"

namespace attack_test {

using enemy_test::ScriptedPlayer;
using react_test::Bytes4;

class AttackServices : public react_test::ReactServices {
 public:
  void EmHeldObjectLaunchArc(ModelObject* o, const Vec4* v, const EmAttackParam* attack, float g) override {
    lobs.push_back({o, *v, enemy_test::AttackRow(attack), g});
  }
  void EmHeldObjectLaunchBlade(ModelObject* o, const Vec4* v, const EmAttackParam* attack) override {
    blades.push_back({o, *v, enemy_test::AttackRow(attack), 0});
  }
  void EmHeldObjectRemove(ModelObject* o) override { removed.push_back(o); }
  void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { fills.push_back({r, g, b, a}); }
  void EffKillAllRoom() override { ++effectResets; }
  void ObjEnemyPropRelease(ModelObject* p) override { calls.push_back("release"), propCalls.push_back(p); }
  void ObjEnemyPropSetState(ModelObject* p, int a) override {
    calls.push_back("strike " + std::to_string(a)), propCalls.push_back(p);
  }
  bool ObjEnemyPropFlagB(ModelObject*) override { return propHit; }
  void Em25NearAttack(EnemyBase*) override { calls.push_back("near"); }
  void Em25FarAttack(EnemyBase*) override { calls.push_back("far"); }
  bool Em25AttackHit(EnemyBase*) override { return mountHit; }
  bool Em25PartnerNearer(EnemyBase*) override { return partnerNearer; }
  bool Em25IsExposed(EnemyBase*) override { return mountExposed; }

  struct Throw {
    ModelObject* object;
    Vec4 velocity;
    int row;
    float fall;
  };
  std::vector<Throw> lobs, blades;
  std::vector<ModelObject*> removed, propCalls;
  std::vector<std::vector<int>> fills;
  std::vector<std::string> calls;
  int effectResets = 0;
  bool propHit = false, mountHit = false, partnerNearer = false, mountExposed = true;
};

class AttackTest : public react_test::ReactTest {
 protected:
  void SetUp() override {
    ReactTest::SetUp();
    EmPortsBindAll(&attack);
  }
  // A motion of a package entry: frames, events by frame in its key table (entry + 4), and whether
  // its root walks 40 a frame ahead.
  struct Entry {
    uint32_t entry;
    uint16_t frames;
    std::vector<std::pair<int, uint8_t>> events = {};
    bool walks = false;
  };
  // A live common enemy at the place on the common package with the entries, in move sub-state 0.
  EmCommon* WithEntries(std::initializer_list<Entry> entries, const Vec4& at = {0, 0, 0, 1}) {
    enemy_test::PackBuilder p = enemy_test::CommonPack();
    for (const Entry& e : entries) {
      p.Entry(e.entry, e.walks ? enemy_test::WalkMotion(e.frames) : enemy_test::StandMotion(e.frames));
      p.Entry(e.entry + 4, enemy_test::KeyTable(e.frames, e.events));
    }
    const enemy_test::Bytes pack = p.Build();
    EmCommon* u = NewCommon(0x10, 0, &pack);
    if (!u) return nullptr;
    u->position = u->prevPosition = at;
    u->setNumber = 1;
    u->Move();
    u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = u->routine[2] = u->routine[3] = 0;
    return u;
  }
  // The player standing at a place with a yaw; his script keeps the hit points he has.
  ScriptedPlayer* Standing(const Vec4& at, float yaw) {
    ScriptedPlayer* p = NewPlayer();
    p->script = [at, yaw](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at, pose.yaw = yaw;
      pose.routine[0] = 0;
      pose.hp = g_SystemWork->game.playerHp;
      return pose;
    };
    p->Step();
    return p;
  }
  static void VictimFrame(EnemyBase* v) {
    if (v->routine[0] == 4 && v->ownRoutine)
      v->ownRoutine(v);
    else if (auto* p = dynamic_cast<ScriptedPlayer*>(v))
      p->Step();
  }
  // One frame: the victims' own, then the pool's.
  void Step(EnemyBase* victim, EnemyBase* second = nullptr) {
    for (EnemyBase* v : {victim, second})
      if (v) VictimFrame(v);
    g_EnemyPool.MoveAll();
  }

  AttackServices attack;
};

}  // namespace attack_test
