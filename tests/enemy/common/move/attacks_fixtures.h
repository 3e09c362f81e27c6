// What the attack-state tests share: a stand-in that also records the self-propelled shots and answers
// the mash count, motions by package entry with key tables whose frames carry events, an enemy put
// straight into an attack sub-state, and a scripted player with a body who keeps the hit points he is
// left with.
#pragma once

#include <utility>
#include <vector>

#include "enemy/common/move/move_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/helper/helper_pool.h"

namespace strike_test {

using enemy_test::ScriptedPlayer;

class AttackServices : public move_test::MoveServices {
 public:
  void EmHeldObjectLaunchRocket(ModelObject*, EnemyBase*, const Vec4* v, const EmAttackParam* attack) override {
    shells.push_back(*v);
    shellRows.push_back(enemy_test::AttackRow(attack));
  }
  void PlMashReset() override { ++mashResets; }
  int32_t PlMashGet() override { return mash; }
  std::vector<Vec4> shells;
  std::vector<int> shellRows;
  int32_t mash = 0;
  int mashResets = 0;
};

class AttackTest : public move_test::MoveTest {
 protected:
  void SetUp() override {
    MoveTest::SetUp();
    EmPortsBindAll(&attacks);
    language2_ = g_OptionWork->language2;
  }
  void TearDown() override {
    g_OptionWork->language2 = language2_;  // the option work outlives the fixture
    if (EmSharedHelper* shared = EmSharedGet())  // so does the room's shared record
      for (int timer = 0; timer <= 12; ++timer) EmSharedClear(shared, timer);
    for (uint32_t flag : {47u, 48u, 50u, 65u, 66u}) StatFlagClear(flag);  // the holds' status flags
    CamSetOverride(nullptr);  // the catches' close-up cameras are the frame's override
    MoveTest::TearDown();
  }
  // A motion of the entry (standing, or walking) with its key table at entry + 4 (or `keys`): events at
  // frames.
  struct Keyed {
    uint32_t entry;
    uint16_t frames;
    std::vector<std::pair<int, uint8_t>> events = {};
    uint32_t keys = 0;
    bool walks = false;  // the root goes 40 ahead a frame
  };
  // A body other than the common one's replaces it when given.
  void Motions(std::initializer_list<Keyed> list, const enemy_test::Bytes& body = {}) {
    enemy_test::PackBuilder p = enemy_test::CommonPack();  // its body has joints (the move package has none)
    if (!body.empty()) p.Slot(4, body);
    for (const Keyed& m : list) {
      p.Entry(m.entry, m.walks ? enemy_test::WalkMotion(m.frames) : enemy_test::StandMotion(m.frames));
      std::vector<std::pair<uint8_t, uint16_t>> table;
      for (int f = 0; f <= m.frames; ++f) {
        uint8_t e = 0;
        for (const auto& [frame, bits] : m.events)
          if (frame == f) e = bits;
        table.push_back({e, static_cast<uint16_t>(f * 64)});
      }
      p.Entry(m.keys ? m.keys : m.entry + 4, worldtest::FrameTable(table));
    }
    pack_ = p.Build();
  }
  // A set-up enemy of the variant at the place, hunting, put into the sub-state with the argument.
  EmCommon* In(uint8_t sub, uint8_t argument = 0, uint8_t variant = 0, const Vec4& at = {0, 0, 0, 1}) {
    EmCommon* u = NewCommon(0x10, variant, &pack_);  // on a copy kept by the fixture
    if (!u) return nullptr;
    u->position = u->prevPosition = at;
    u->setNumber = 1;
    u->Move();
    u->variant = variant;
    u->aiFlags |= EM_AI_HUNTING;
    EmSetMoveStep(u, sub, 0, argument);
    return u;
  }
  // The scripted player with a capsule body, keeping the hit points he is left with.
  ScriptedPlayer* Victim(const Vec4& at, float yaw = kMathPi) {
    ScriptedPlayer* p = player_ ? player_ : (player_ = NewPlayer());
    p->script = [at, yaw](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at, pose.yaw = yaw;
      pose.routine[0] = 0;
      pose.hp = g_SystemWork->game.playerHp;
      return pose;
    };
    enemy_test::Capsule(p, 0, 300, 1800);
    p->Step();
    return p;
  }
  // A plain object held by the enemy at a place.
  ModelObject* Hold(EmCommon* u, const Vec4& at, uint8_t kind) {
    EnemyBase* held = enemy_test::Plain(0x30, at);
    u->heldObject.Set(held);
    u->heldKind = kind;
    return held;
  }
  // An enemy of an earlier case out of the way: motion only, far off.
  static void Idle(EmCommon* u) {
    u->routine[0] = EM_ROUTINE_MOTION_ONLY;
    u->position = Vec4{0, 0, -90000, 1};
  }

  AttackServices attacks;

 private:
  uint8_t language2_ = 0;
};

}  // namespace strike_test
