// A fixture for the particle classes: the effect system with texture sets 1 (one picture), 2 (four
// pictures) and 3 (one picture that ends its animation), particles spawned straight from element
// records kept alive here, the room's floor and pillar as the main collision system, water surfaces
// from instance elements and the room's effect areas.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "effect/eff_fixtures.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/effect/particle/eff_spawn.h"
#include "prog/effect/player/eff_player.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"

namespace efftest {

class ParticleClasses : public EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    StatFlagClear(STAT_FLAG_EFF_WATER);
    StatFlagClear(STAT_FLAG_EFF_WATER2);
    Block k;
    k.sets.push_back(TexSet{1, SolidPack(1, 8, 0x80FFFFFFu)});
    k.sets.push_back(TexSet{2, SolidPack(4, 8, 0x80FFFFFFu), 16, 16, 0, 0, 4, 1});
    k.sets.push_back(TexSet{3, SolidPack(1, 8, 0x80FFFFFFu), 16, 16, 0, 0, 1, 0});
    ASSERT_EQ(Register(k, kSetBank), 1);
    PlPositionSet(nullptr);
  }
  void TearDown() override {
    PlPositionSet(nullptr);
    EffectSystem::TearDown();
  }

  // The particle of one element (null when none was made), with the spawn header's effect id.
  EffParticle* Spawn(const Element& e, ModelObject* owner = nullptr, uint16_t effId = 0, const Mtx44* base = nullptr) {
    elements_.push_back(e.b.b);
    Mtx44 identity;
    MtxUnit(&identity);
    EffParticle* p = nullptr;
    const EffSpawnHeader header{effId, 0, 1, 0, nullptr};
    const int made = EffParticleSpawnElement(EffElement{elements_.back().data()}, header, &seed_, owner,
                                             base ? *base : identity, 0, 0.0f, &p, nullptr, nullptr);
    return made && p != EffParticleDummyGet() ? p : nullptr;
  }
  template <class T>
  T* SpawnAs(const Element& e, ModelObject* owner = nullptr, uint16_t effId = 0) {
    return dynamic_cast<T*>(Spawn(e, owner, effId));
  }

  // The main collision system: a floor at y 0 over x and z in -1000 to 1000 and a 500-high pillar
  // over x 200 to 400, z -100 to 100.
  void Room() {
    room_ = worldtest::HitMesh(worldtest::FloorAndWallBox());
    ASSERT_EQ(HitSystemInit(0, 8, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN);
  }

  // A water surface (instance type 66, 67 or 69) of the size byte at the height, started and moved
  // once; definition n of bank 60 + n.
  void Water(uint8_t type, float height, uint8_t size = 184, uint32_t flags = 0) {
    Element w = Billboard(1).Instance(type).V3(EL_POS, 0, height, 0).F32(EL_WIDTH, 1.0f).Flags(flags);
    w.U8(252, size).U8(253, size).U32(204, size).U32(208, size);
    const uint8_t n = waters_++;
    Block k;
    k.definitions.push_back(Definition{n, 0, EFF_JOINT_WORLD, {}, {}, {w}});
    ASSERT_EQ(Register(k, 60 + n), 1);
    EffSpawn(nullptr, -1, nullptr, nullptr, 60 + n, n, 0, 0, nullptr, nullptr);
    Frame(2);
  }

  // Table t's node list emptied and made the running one, as a draw hook sees it.
  static const DwrNodeList* InTable(uint32_t t) {
    EffectCountersReset();
    DrawRegisterReset();
    GameNodeListsClear();
    DrawRegisterRun(t);
    return GameNodeListGet(t);
  }

  // The room's effect areas.
  void Areas(const std::vector<Area>& areas) {
    ear_ = AreaList(areas);
    ASSERT_EQ(EffAreaListSet(ear_.data(), static_cast<uint32_t>(ear_.size())), 1);
  }

  static constexpr int kSetBank = 2;  // bank 1 stays free for the room's area lists
  uint32_t seed_ = 0x1234u;
  std::deque<std::vector<uint8_t>> elements_;
  std::vector<uint8_t> room_, ear_;
  uint8_t waters_ = 0;
};

}  // namespace efftest
