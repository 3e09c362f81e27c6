// The player's test room: a work heap with tasks and the reader (the scenario engine's fixture), the
// model pools, the character pool, a room mesh and a player package of player_blocks.h, and the
// weapon's half of the motion table from a create hook of the fixture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "player/player_blocks.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/scenario_fixtures.h"

namespace pltest {

// ---- The shots ----------------------------------------------------------------------------------------

// Every shot of the game goes through the services' stand-in: this one keeps each before it is made.
struct ShotRecord {
  ModelObject* shooter;
  Vec4 from, to;
  int kind, flags;
  float reach;
};
class ShotLog : public EmPortsBind {
 public:
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override {
    shots.push_back(ShotRecord{shooter, *from, *to, kind, flags, reach});
    return EmPortsBind::WepShoot(shooter, from, to, kind, flags, reach);
  }
  std::vector<ShotRecord> shots;
};

// ---- The fixture ------------------------------------------------------------------------------------

class PlayerTest : public scenario_test::ScenarioTest {
 public:
  void SetUp() override {
    ScenarioTest::SetUp();
    SystemWork& sw = *g_SystemWork;
    sw.motionScale = 1.0f;
    sw.game.playerHp = sw.game.playerHpMax = 1200;
    sw.game.partnerHp = sw.game.partnerHpMax = 600;
    // The damage rules take a hit whole at the middle rank and a normal difficulty.
    sw.game.rank = 5;
    sw.game.difficultyMode = 5;
    ModelPoolsSelect(0);
    g_PartPools[0].Init(512);
    g_DataPools[0].Init(128);
    EnemyPoolInit(16);
    AlertEventPoolInit(20);
    ActionPromptReset(g_ActionPrompts);
    SetRoom({});
    for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
      table_.push_back(TableEntry(e));
    Fixture() = this;
    WepCreateHook = FillTable;
    g_PadWork = PadWork{};
    EmPortsBindAll(&shots_);
  }
  void TearDown() override {
    EmPortsBindAll(nullptr);
    WepCreateHook = nullptr;
    PlWeaponReadyHook = nullptr;
    PlDataUse(nullptr, 0, nullptr);
    EnemyPoolClear();
    g_PlayerUnit = g_PartnerUnit = nullptr;
    Fixture() = nullptr;
    ScenarioTest::TearDown();
  }

  // The room: walls across z and floors (see RoomMesh); the character pool and the player go with
  // the old room.
  void SetRoom(const std::vector<Wall>& walls, const std::vector<Floor>& floors = {}) {
    mesh_ = RoomMesh(walls, floors);
    HitSystemInit(0, 8, mesh_.data(), static_cast<uint32_t>(mesh_.size()));
    HitSystemInit(1, 8, nullptr, 0);
  }

  // A player of the kind and costume at the origin facing +z, its package built here.
  PlayerBase* MakePlayer(uint8_t kind = 0, uint8_t costume = 0, Vec4 at = {0, 0, 0, 1}, float yaw = 0.0f) {
    SystemWork& sw = *g_SystemWork;
    sw.game.playerKind = kind;
    sw.game.costume = costume;
    sw.game.playerPos[0] = at.x, sw.game.playerPos[1] = at.y, sw.game.playerPos[2] = at.z;
    sw.game.playerAngle = yaw;
    package_ = Package(PackageSlots(kind));
    PlDataUse(package_.data(), static_cast<uint32_t>(package_.size()), "em/pl00.das");
    EnemyPoolInit(16);
    if (kind >= 2) PlayerKindCreateHook = KindCreator(kind);
    PlayerCreate();
    PlayerKindCreateHook = nullptr;
    return PlPlayer();
  }
  static PlayerKindCreator KindCreator(uint8_t kind) {
    switch (kind) {
      case 2: return PlayerKind2Create;
      case 3: return PlayerKind3Create;
      case 4: return PlayerKind4Create;
      default: return PlayerKind5Create;
    }
  }

  // One frame of the player with the pad held as given (TRG the newly pressed bits).
  static void Frame(uint64_t on = 0) {
    g_PadWork.TRG = on & ~g_PadWork.previousON;
    g_PadWork.ON = on;
    g_PadWork.previousON = on;
    PlayerMove();
  }
  static void Frames(int n, uint64_t on = 0) {
    for (int i = 0; i < n; ++i) Frame(on);
  }
  // Frames until the routine bytes are (main, sub), at most limit; whether they were reached.
  static bool RunTo(uint8_t main, uint8_t sub, int limit = 400, uint64_t on = 0) {
    for (int i = 0; i < limit; ++i) {
      const PlayerBase* p = PlPlayer();
      if (p->routine[0] == main && p->routine[1] == sub) return true;
      Frame(on);
    }
    return false;
  }
  static std::string Routine() {
    const PlayerBase* p = PlPlayer();
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", p->routine[0], p->routine[1], p->routine[2], p->routine[3]);
    return text;
  }
  // The frames of the motion that plays (which slot it is).
  static int Playing() {
    const MotionData* d = PlPlayer()->motion.data;
    return d ? d->frameWord : 0;
  }

  static void FillTable(PlayerBase* p) {
    PlayerTest* f = Fixture();
    for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
      PlEntrySet(&p->motionTable->entries[e], f->table_[e].data(), static_cast<uint32_t>(f->table_[e].size()));
  }
  static PlayerTest*& Fixture() {
    static PlayerTest* fixture = nullptr;
    return fixture;
  }

  Bytes mesh_;
  Bytes package_;
  std::vector<Bytes> table_;
  ShotLog shots_;
};

}  // namespace pltest
