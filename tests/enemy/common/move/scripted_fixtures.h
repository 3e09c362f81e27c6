// What the noticing, order, obstacle and climbing tests share: a stand-in that also records the lever
// chains, the vault panels, the ladder device, the held object's trail and the shop request; common
// enemies on the move package with keyed motions added by entry; a state entered directly and run
// routine by routine (the move table's check and routine, as the frame runs them).
#pragma once

#include <deque>
#include <initializer_list>
#include <vector>

#include "enemy/common/move/move_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/runtime/reader/alert_event.h"

namespace scripted_test {

class ScriptedServices : public move_test::MoveServices {
 public:
  void EmHeldObjectSetTrail(ModelObject*, int, int number, int, const Vec4&, int interval) override {
    trails.push_back(number * 100 + interval);
  }
  void EmLeverResetChain(ModelObject* unit) override { resets.push_back(unit); }
  void EmLeverReleaseChain(ModelObject* unit) override { releases.push_back(unit); }
  void EmVaultPanelStrike(EnemyBase* panel) override { strikes.push_back(panel); }
  int ObjDeviceGetState(ModelObject*) override { return deviceState; }
  int ObjDeviceGetVariant(ModelObject*) override { return deviceVariant; }
  int ObjDeviceGetSteps(ModelObject*) override { return deviceSteps; }
  void ObjDevicePlay(ModelObject*, int set) override { plays.push_back(set); }
  int SsRequest(uint32_t flags, int) override {
    shopAsks.push_back(flags);
    return shopAsks.size() > refusals ? 1 : 0;
  }

  std::vector<int> trails, plays;
  std::vector<ModelObject*> resets, releases;
  std::vector<EnemyBase*> strikes;
  std::vector<uint32_t> shopAsks;
  size_t refusals = 0;
  int deviceState = 0, deviceVariant = 0, deviceSteps = 8;
};

// A package motion at an entry with its key table at `keys` (0 none): events on the frames given.
struct Keyed {
  uint32_t entry;
  uint16_t frames;
  uint32_t keys = 0;
  std::vector<std::pair<int, uint8_t>> events = {};
};

class ScriptedTest : public move_test::MoveTest {
 protected:
  void SetUp() override {
    MoveTest::SetUp();
    EmPortsBindAll(&scripted);
    // The test's own alert events: a pool an earlier test left went with its heap.
    AlertEventPoolCreate(&g_AlertEventPool);
  }
  void TearDown() override {
    AlertEventPoolDestroy(&g_AlertEventPool);
    MoveTest::TearDown();
  }

  // A common enemy placed on the move package with the motions added, entered in (1, sub, 0, argument).
  EmCommon* InState(uint8_t sub, std::initializer_list<Keyed> motions, const Vec4& at = {0, 0, 0, 1},
                    uint8_t argument = 0) {
    enemy_test::PackBuilder p = move_test::MovePack();
    for (const Keyed& m : motions) {
      p.Entry(m.entry, enemy_test::StandMotion(m.frames));
      if (!m.keys) continue;
      std::vector<std::pair<uint8_t, uint16_t>> table;
      for (int f = 0; f <= m.frames; ++f) {
        uint8_t e = 0;
        for (const auto& [frame, bits] : m.events)
          if (frame == f) e = bits;
        table.push_back({e, static_cast<uint16_t>(f * 64)});
      }
      p.Entry(m.keys, worldtest::FrameTable(table));
    }
    packs_.push_back(p.Build());
    EmCommon* u = enemy_test::BuildCommon(packs_.back(), 0x10, 0);
    if (!u) return nullptr;
    u->hp = u->hpMax = 500;
    u->position = u->prevPosition = at;
    u->setNumber = 1;
    u->Move();
    u->position = u->prevPosition = at;
    u->rotation = Vec4{0, 0, 0, 0};
    u->CalcMatrix();
    u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = sub, u->routine[2] = 0, u->routine[3] = argument;
    return u;
  }
  // n frames of the move table's check and routine.
  static void Run(EmCommon* u, int n = 1) {
    for (int i = 0; i < n && u->routine[0] == EM_ROUTINE_NORMAL; ++i) {
      u->prevPosition = u->position;
      u->aiFlags &= EM_AI_PER_FRAME_KEEP;
      EmCommonRoutineMove(u);
      u->CalcMatrix();
    }
  }
  // Frames until the sub-state is left (at most n); the frames run.
  static int RunWhile(EmCommon* u, uint8_t sub, int n) {
    int f = 0;
    while (f < n && u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub) Run(u), ++f;
    return f;
  }

  ScriptedServices scripted;

 private:
  std::deque<enemy_test::Bytes> packs_;
};

}  // namespace scripted_test
