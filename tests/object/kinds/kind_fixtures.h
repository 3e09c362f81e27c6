// What the tests of the room-object kinds share: the placement fixture's pools and rooms, a floor with a
// wall box in both collision systems, the invisible companions' model, a recorded player (a pool unit
// that takes the hand-overs as the player's interface would), a stand-in for the enemy services that
// records the shots, the kinds' sounds, effects, kills and shots as one log, and builders of models,
// motions, mesh tables and room data files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "enemy/enemy_fixtures.h"
#include "object/etc/etc_fixtures.h"
#include "object/kinds/kind_blocks.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/input/pad.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/scenario_fixtures.h"
#include "world/world_fixtures.h"

namespace kindtest {

using Bytes = std::vector<uint8_t>;

// The log of the kinds' calls.
inline std::vector<ObjCall>& Log() {
  static std::vector<ObjCall> log;
  return log;
}
inline void Record(const ObjCall& c) { Log().push_back(c); }

// The (bank, number) pairs of the log's calls of a kind: sounds (category, index), effects (bank,
// number), shots (kind, flags), kills (effect id, group).
inline std::vector<std::pair<int, int>> Pairs(ObjCallKind kind) {
  std::vector<std::pair<int, int>> out;
  for (const ObjCall& c : Log())
    if (c.kind == kind) out.emplace_back(kind == OBJ_CALL_EFFECT_KILL ? static_cast<int>(c.effectId) : c.a,
                                         kind == OBJ_CALL_EFFECT_KILL ? static_cast<int>(c.group) : c.b);
  return out;
}
inline int Count(ObjCallKind kind, int bank, int number) {
  int n = 0;
  for (const auto& p : Pairs(kind)) n += p.first == bank && p.second == number;
  return n;
}

inline Bytes Floor() { return kindblocks::FloorMesh(); }
using kindblocks::MeshTable;
using kindblocks::SlideMotion;
using kindblocks::StillMotion;

// The recording stand-in, also counting the player's and partner's releases and handing the partner
// her routine as her interface would.
class KindServices : public enemy_test::RecordingServices {
 public:
  void PlClearExtRoutine() override {
    ++playerReleases;
    if (g_PlayerUnit) static_cast<EnemyBase*>(g_PlayerUnit)->ownRoutine = nullptr;
  }
  void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) override {
    ++partnerHandOvers;
    HandOver(g_PartnerUnit, unit, routine);
  }
  void PartnerClearExtRoutine() override { ++partnerReleases; }
  int playerReleases = 0, partnerHandOvers = 0, partnerReleases = 0;
};

class KindTest : public etctest::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    SetObjPoolInit(16);
    floor_ = kindblocks::FloorMesh();
    ASSERT_EQ(HitSystemInit(0, 64, floor_.data(), Size(floor_)), ROOM_BLOCK_TAKEN);
    ASSERT_EQ(HitSystemInit(1, 64, floor_.data(), Size(floor_)), ROOM_BLOCK_TAKEN);
    dummyModel_ = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 0, 0}});
    dummyTexture_ = worldtest::TexturePack();
    dummy_ = PlacementData{dummyModel_.data(), Size(dummyModel_), dummyTexture_.data(), Size(dummyTexture_)};
    ObjDummyModelReplace(&dummy_);
    Log().clear();
    ObjCallObserve(Record);
    EmPortsBindAll(&services_);
    ActionPromptReset(g_ActionPrompts);
    g_PadWork = PadWork{};
    g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 1000;
    g_SystemWork->game.status1 = g_SystemWork->game.status2 = g_SystemWork->game.status3 = 0;
    std::memset(g_SystemWork->room.roomFlagBits, 0, sizeof g_SystemWork->room.roomFlagBits);
    player_ = enemy_test::Plain(EM_ID_PLAYER, {0, 0, -3000, 1});
    ASSERT_NE(player_, nullptr);
    Bind(player_, {{255, 0, 0, 0}, {0, 0, 900, 0}, {1, 0, 300, 0}, {2, 0, 200, 0}, {3, 0, 100, 0}});
    player_->MatrixUpdate();
    enemy_test::Capsule(player_, 0.0f, 300.0f, 1600.0f);
    g_PlayerUnit = player_;
  }
  void TearDown() override {
    g_PlayerUnit = g_PartnerUnit = nullptr;
    ObjCallObserve(nullptr);
    ObjDummyModelReplace(nullptr);
    EmPortsBindAll(nullptr);
    ActionPromptReset(g_ActionPrompts);
    g_PadWork = PadWork{};
    if (!roomFile_.empty()) TagBlockFileForget(roomFile_.data());
    g_SystemWork->roomData = nullptr;
    SetObjPoolClear();
    PlacementTest::TearDown();
  }

  static uint32_t Size(const Bytes& b) { return static_cast<uint32_t>(b.size()); }

  // Model data kept alive by the fixture.
  PlacementData Model(const std::vector<worldtest::Joint>& joints) {
    kept_.push_back(worldtest::ModelBin(joints));
    const Bytes& m = kept_.back();
    kept_.push_back(worldtest::TexturePack());
    const Bytes& t = kept_.back();
    return PlacementData{const_cast<uint8_t*>(m.data()), Size(m), const_cast<uint8_t*>(t.data()), Size(t)};
  }
  // n joints in a chain, each 100 further along z than its parent.
  PlacementData Chain(int n) {
    kept_.push_back(kindblocks::ChainModel(n));
    const Bytes& m = kept_.back();
    kept_.push_back(kindblocks::NoTextures());
    const Bytes& t = kept_.back();
    return PlacementData{const_cast<uint8_t*>(m.data()), Size(m), const_cast<uint8_t*>(t.data()), Size(t)};
  }
  ObjBlock Keep(const Bytes& b) {
    kept_.push_back(b);
    return ObjBlock{kept_.back().data(), Size(kept_.back())};
  }
  // The loaded room data file: its offset table holds the given blocks at their places (an empty
  // "NON" block elsewhere, up to the highest place).
  void RoomFile(const std::map<int, Bytes>& blocks) {
    if (!roomFile_.empty()) TagBlockFileForget(roomFile_.data());
    roomFile_ = kindblocks::RoomFile(std::vector<std::pair<int, Bytes>>(blocks.begin(), blocks.end()));
    ASSERT_TRUE(TagBlockFileRegister(roomFile_.data(), Size(roomFile_), "st3/r334.dat"));
    g_SystemWork->roomData = roomFile_.data();
  }
  // Frames of the characters' pass (the object enemies that take hits for the room objects turn their
  // hits into events there), then the room-object pass.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      g_EnemyPool.MoveAll();
      ObjUpdateAll(&g_ObjPool);
    }
  }
  // A pad press of the fire button this frame (held with it).
  static void Pad(bool pressed, bool held) {
    g_PadWork.TRG = pressed ? uint64_t{PADW_CONFIRM} : 0;
    g_PadWork.ON = held || pressed ? uint64_t{PADW_CONFIRM} : 0;
  }

  KindServices services_;
  EnemyBase* player_ = nullptr;
  Bytes floor_, dummyModel_, dummyTexture_, roomFile_;
  PlacementData dummy_;
  std::deque<Bytes> kept_;
};

}  // namespace kindtest
