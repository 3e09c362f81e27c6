// The player's test room: a work heap with tasks and the reader (the scenario engine's fixture), the
// model pools, the character pool, a room mesh built from floors and walls, and a player package
// built here: models and texture packs in the body slots, and a motion in every other slot, each
// slot's motion as many frames long as its slot number, so that a trace tells which one plays. The
// weapon's half of the motion table (entries 0 to 94) comes from a create hook of the fixture, entry
// e lasting 40 + e frames. Walks and runs carry the player by their root travel.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_world.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/scenario_fixtures.h"
#include "world/world_fixtures.h"

namespace pltest {

using Bytes = std::vector<uint8_t>;

// ---- Motions ---------------------------------------------------------------------------------------

// A motion of `frames` frames whose root travels (x, z) over a cycle and turns by `turn`.
inline Bytes MotionBlock(uint16_t frames, float travelZ = 0.0f, float turn = 0.0f, float travelX = 0.0f) {
  using worldtest::Key;
  worldtest::Track root{MOT_TARGET_ROOT_TRANSLATION, 0, {}};
  const float t = frames;
  root.channels[0] = {Key{0, 0.0f, travelX, travelX}, Key{frames, travelX, travelX, travelX}};
  root.channels[1] = {Key{0, 0.0f}};
  root.channels[2] = {Key{0, 0.0f, travelZ, travelZ}, Key{frames, travelZ, travelZ, travelZ}};
  std::vector<worldtest::Track> tracks{root};
  if (turn != 0.0f) {
    worldtest::Track spin{MOT_TARGET_ROOT_ROTATION, 0, {}};
    spin.channels[0] = {Key{0, 0.0f}};
    spin.channels[1] = {Key{0, 0.0f, turn, turn}, Key{frames, turn, turn, turn}};
    spin.channels[2] = {Key{0, 0.0f}};
    tracks.push_back(spin);
  }
  (void)t;
  return worldtest::Motion(frames, tracks);
}

// ---- The room ---------------------------------------------------------------------------------------

// A wall across z at z (from x0 to x1) facing -z; with axis 1 a wall across x at x = z (from z = x0 to
// x1) facing -x, with axis 2 the same facing +x.
struct Wall {
  float x0, x1, z, y0, y1;
  uint32_t attributes;
  int axis = 0;
};

// A band of floor from z0 to z1 at a height.
struct Floor {
  float z0, z1, y;
};

// Floors (one at height 0 over the whole room when none is given) and walls across z that face -z
// (toward a player coming from below), all in one leaf; floors in the floor group, walls in the wall
// group.
inline Bytes RoomMesh(const std::vector<Wall>& walls, const std::vector<Floor>& floors = {}) {
  worldtest::MeshShape s;
  worldtest::MeshLeaf leaf{-8000, -8000, 16000, 16000, {}};
  const auto floor = [&](float x0, float x1, float z0, float z1, float y) {
    const uint16_t v = static_cast<uint16_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), {{x0, y, z0, 1}, {x0, y, z1, 1}, {x1, y, z1, 1}, {x1, y, z0, 1}});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)}});
  };
  if (floors.empty()) floor(-8000, 8000, -8000, 8000, 0.0f);
  for (const Floor& f : floors) floor(-8000, 8000, f.z0, f.z1, f.y);
  for (const Wall& w : walls) {
    const uint16_t v = static_cast<uint16_t>(s.vertices.size());
    if (w.axis == 0)
      s.vertices.insert(s.vertices.end(), {{w.x1, w.y0, w.z, 1}, {w.x0, w.y0, w.z, 1}, {w.x0, w.y1, w.z, 1}, {w.x1, w.y1, w.z, 1}});
    else if (w.axis == 1)
      s.vertices.insert(s.vertices.end(), {{w.z, w.y0, w.x0, 1}, {w.z, w.y0, w.x1, 1}, {w.z, w.y1, w.x1, 1}, {w.z, w.y1, w.x0, 1}});
    else
      s.vertices.insert(s.vertices.end(), {{w.z, w.y0, w.x1, 1}, {w.z, w.y0, w.x0, 1}, {w.z, w.y1, w.x0, 1}, {w.z, w.y1, w.x1, 1}});
    leaf.groups[2].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, w.attributes});
    leaf.groups[2].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)}, w.attributes});
  }
  s.leaves = {leaf};
  return worldtest::HitMesh(s);
}

// ---- The package ------------------------------------------------------------------------------------

enum : uint32_t { kPackageSlots = 169 };

// The texture slots of each kind (every other body slot below 31 holds a model).
inline std::set<uint32_t> TextureSlots(uint8_t kind) {
  switch (kind) {
    case 1: return {4, 10, 166, 168};
    case 2: return {4, 6, 9, 15};
    case 4: return {4, 6, 8, 14, 15, 16};
    default: return {4, 6, 14, 16};
  }
}

// A model of 32 joints: the root 1000 up, the others 100 apart under it.
inline Bytes BodyModel() {
  std::vector<worldtest::Joint> joints{{255, 0.0f, 1000.0f, 0.0f}};
  for (int i = 1; i < 32; ++i) joints.push_back({static_cast<uint8_t>(i < 4 ? i - 1 : 0), 0.0f, 100.0f, 0.0f});
  return worldtest::ModelBin(joints);
}

// Travel of the hurt walk, walk back and run of the kind's 14 (package slots 51, 53, 55).
inline float PackageTravel(uint32_t slot) {
  switch (slot) {
    case 51: return 510.0f;
    case 53: return -265.0f;
    case 55: return 1650.0f;
    case 88: return 880.0f;  // the pushed prop goes 10 a frame
    case 94: return 940.0f;  // the vault goes 10 a frame
    default: return 0.0f;
  }
}

inline std::vector<Bytes> PackageSlots(uint8_t kind) {
  std::vector<Bytes> slots(kPackageSlots);
  const std::set<uint32_t> textures = TextureSlots(kind);
  for (uint32_t n = 3; n < kPackageSlots; ++n) {
    if (textures.count(n))
      slots[n] = worldtest::TexturePack();
    else if (n < 25 || n == 150 || n == 167)
      slots[n] = BodyModel();
    else if (n == 25)
      slots[n] = Bytes{'E', 'F', 'F', 0};
    else
      slots[n] = MotionBlock(static_cast<uint16_t>(n), PackageTravel(n));
  }
  return slots;
}

// The weapon half of the table: entry e of 40 + e frames; walks and runs travel.
inline float TableTravel(uint32_t e) {
  switch (e) {
    case PL_MT_WALK: return 420.0f;       // 10 a frame over 42
    case PL_MT_RUN: return 1380.0f;       // 30 a frame over 46
    case PL_MT_WALK_BACK: return -240.0f;
    default: return 0.0f;
  }
}

// ---- The fixture ------------------------------------------------------------------------------------

class PlayerTest : public scenario_test::ScenarioTest {
 public:
  void SetUp() override {
    ScenarioTest::SetUp();
    SystemWork& sw = *g_SystemWork;
    sw.motionScale = 1.0f;
    sw.game.playerHp = sw.game.playerHpMax = 1200;
    sw.game.partnerHp = sw.game.partnerHpMax = 600;
    ModelPoolsSelect(0);
    g_PartPools[0].Init(512);
    g_DataPools[0].Init(128);
    EnemyPoolInit(16);
    AlertEventPoolInit(20);
    ActionPromptReset(g_ActionPrompts);
    SetRoom({});
    for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e) table_.push_back(MotionBlock(static_cast<uint16_t>(40 + e), TableTravel(e)));
    Fixture() = this;
    WepCreateHook = FillTable;
    g_PadWork = PadWork{};
  }
  void TearDown() override {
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
    package_ = scenario_test::DataPack(PackageSlots(kind));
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
};

}  // namespace pltest
