// A fixture for the object enemies: the placement fixture's pools, effects and room states, a player
// unit, the sounds and effects the objects play, and makers of doors, topplers, panels and held
// objects from small model data built by code.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "enemy/ports_bind.h"
#include "prog/enemy/seam/em_blocks.h"
#include "object/etc/etc_fixtures.h"
#include "player/player_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/breakprop/em_break_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em57/em57.h"
#include "prog/objem/em59/em59.h"
#include "prog/objem/em61/em61.h"
#include "prog/objem/explosive/em_explosive.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/itembox/em_item_box.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "world/world_fixtures.h"

namespace objemtest {

using Bytes = etctest::Bytes;

// The list is a static inside an inline function, so every test file that includes this header
// shares one list, built on first use. The caller gets a reference and may clear it in the middle
// of a test to count afresh.
inline std::vector<ObjCall>& Played() {
  static std::vector<ObjCall> calls;
  return calls;
}
// The effects spawned through the enemy framework (the hit effects at a hit's point).
inline std::vector<EmEffectCall>& Spawned() {
  static std::vector<EmEffectCall> calls;
  return calls;
}
// Counts from the last time Played() was cleared, whatever object made the call. Each comparison
// adds 0 or 1.
inline int Count(ObjCallKind kind) {
  int n = 0;
  for (const ObjCall& c : Played()) n += c.kind == kind;
  return n;
}
// Returns the newest matching call, or null when there is none. The pointer goes into the list
// itself, so read it before another step records more calls and moves the elements.
inline const ObjCall* Last(ObjCallKind kind) {
  const ObjCall* last = nullptr;
  for (const ObjCall& c : Played())
    if (c.kind == kind) last = &c;
  return last;
}
// The standing wrecks: the free debris objects of the room-object pool.
inline std::vector<ObjEffectDebris*> Wrecks() {
  std::vector<ObjEffectDebris*> out;
  // With no room-object pool the list comes back empty. The id is checked before the downcast,
  // since the pool holds other kinds of object too.
  for (BaseObject* u = g_RoomObjectPool ? g_RoomObjectPool->LiveHead() : nullptr; u; u = u->next)
    if (static_cast<ModelObject*>(u)->id == OBJ_KIND_EFFECT_DEBRIS) out.push_back(static_cast<ObjEffectDebris*>(u));
  return out;
}

// The player's routines as the prompt hands them over.
struct HandOvers : EmPortsBind {
  std::vector<EmRoutine> given;
  int cleared = 0;
  // Each handed routine is recorded even without a player. With one, its routine becomes 4, 0, 0,
  // 0 and the unit that gave it is linked, so a test can step the player on from there.
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override {
    given.push_back(routine);
    if (g_PlayerUnit) {
      auto* p = static_cast<EnemyBase*>(g_PlayerUnit);
      p->routine[0] = 4, p->routine[1] = p->routine[2] = p->routine[3] = 0;
      p->linkedUnit.Set(unit);
    }
  }
  void PlClearExtRoutine() override { ++cleared; }
};

class ObjemTest : public etctest::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    g_HelperPool.Init(HELPER_POOL_DEFAULT);  // the shared counters
    // The two lists are static and outlive a test, so they are emptied here; otherwise the calls
    // of the test before would be counted in this one.
    Played().clear();
    // The observer captures nothing and reaches the list through Played(), so it holds no pointer
    // to the fixture.
    ObjCallObserve([](const ObjCall& c) { Played().push_back(c); });
    Spawned().clear();
    EmEffectObserve([](const EmEffectCall& c) { Spawned().push_back(c); });
    ActionPromptReset(g_ActionPrompts);
    std::fill(std::begin(g_SystemWork->game.doorUnlockFlags), std::end(g_SystemWork->game.doorUnlockFlags), 0u);
  }
  void TearDown() override {
    // Room and Floor hand both collision systems pointers into kept_ and floor_. Those members die
    // with the fixture, after TearDown, so the systems are given a null mesh while the buffers
    // still exist.
    HitSystemInit(0, 8, nullptr, 0);
    HitSystemInit(1, 8, nullptr, 0);
    g_PlayerUnit = nullptr;
    ObjCallObserve(nullptr);
    EmEffectObserve(nullptr);
    ActionPromptReset(g_ActionPrompts);
    HitSystemInit(0, 0, nullptr, 0);
    HitSystemInit(1, 0, nullptr, 0);
    // Alert makes this pool on demand, so a test that never raises one can arrive here without
    // entries.
    if (g_AlertEventPool.entries) AlertEventPoolDestroy(&g_AlertEventPool);
    PlacementTest::TearDown();
    g_HelperPool.Forget();
  }

  // Joint 0 keeps the values 255, 0, 0, 0 and each further joint gets 0, 0, 100, 0, so Data(3) has
  // one of the first sort and two of the second. The result holds bare pointers into kept_, valid
  // until the fixture is destroyed.
  PlacementData Data(int joints = 1) {
    std::vector<worldtest::Joint> js(joints, worldtest::Joint{255, 0, 0, 0});
    for (int i = 1; i < joints; ++i) js[i] = worldtest::Joint{0, 0, 100, 0};
    kept_.push_back(worldtest::ModelBin(js));
    Bytes& model = kept_.back();
    kept_.push_back(worldtest::TexturePack());
    Bytes& pack = kept_.back();
    return PlacementData{model.data(), uint32_t(model.size()), pack.data(), uint32_t(pack.size())};
  }
  // Each maker has its own default record, 1 here up to 7 for the explosive, so different objects
  // in one test do not share a record word. Making the same object twice with one record stands
  // for a second visit to the room.
  EmDoor* Door(int variant = 1, Vec4 at = {0, 0, 0, 1}, float yaw = 0.0f, int record = 1) {
    const Vec4 rotation{0, yaw, 0, 0};
    return static_cast<EmDoor*>(EmDoorCreate(Data(), &at, &rotation, variant, record));
  }
  EmToppler* Toppler(int kind = 0, Vec4 at = {0, 0, 0, 1}, float yaw = 0.0f, int record = 2) {
    const Vec4 rotation{0, yaw, 0, 0};
    return static_cast<EmToppler*>(EmTopplerCreate(Data(3), &at, &rotation, kind, record));
  }
  EmVaultPanel* Panel(int kind = 0, Vec4 at = {0, 0, 0, 1}, float yaw = 0.0f, int record = 3) {
    const Vec4 rotation{0, yaw, 0, 0};
    return static_cast<EmVaultPanel*>(EmVaultPanelCreate(Data(), &at, &rotation, kind, record, nullptr, 0));
  }
  // Takes no record, unlike the other makers, and passes the model and the texture as two separate
  // blocks.
  EmHeldObject* Held(int kind = 34) {
    const PlacementData d = Data(2);
    const Vec4 at{0, 0, 0, 1}, still{};
    return static_cast<EmHeldObject*>(
        EmHeldObjectCreate(EmBlock{d.model, d.modelLength}, EmBlock{d.texture, d.textureLength}, &at, &still, 0, kind));
  }
  EmItemBox* Box(int kind = 0, Vec4 at = {0, 0, 0, 1}, int record = 4) {
    return static_cast<EmItemBox*>(EmItemBoxCreate(Data(), &at, nullptr, kind, record));
  }
  // The maker takes kind before record, but EmGateCreate wants record before kind; keep the swap
  // when changing either.
  EmGate* Gate(int kind = 1, Vec4 at = {0, 0, 0, 1}, float yaw = 0.0f, int record = 5) {
    const Vec4 rotation{0, yaw, 0, 0};
    return static_cast<EmGate*>(EmGateCreate(Data(2), &at, &rotation, record, kind));
  }
  EmLever* Lever(Vec4 at = {0, 0, 0, 1}, float yaw = 0.0f, int record = 6) {
    const Vec4 rotation{0, yaw, 0, 0};
    return static_cast<EmLever*>(EmLeverCreate(Data(2), &at, &rotation, record));
  }
  EmExplosive* Explosive(int kind = 0, Vec4 at = {0, 0, 0, 1}, int record = 7) {
    return static_cast<EmExplosive*>(EmExplosiveCreate(Data(), &at, nullptr, kind, record));
  }
  // The room's floor at height 0 in both collision systems, 40,000 across.
  void Floor() {
    // The mesh is kept in a member because the systems receive its address. A failed ASSERT leaves
    // only this function, and the test that called it runs on.
    floor_ = worldtest::FlatFloor(20000.0f);
    for (int system = 0; system < 2; ++system)
      ASSERT_EQ(HitSystemInit(system, 64, floor_.data(), uint32_t(floor_.size())), 1);
  }
  // The only alert event: of the kind at the point for a few frames.
  static void Alert(int kind, const Vec4& at) {
    AlertEventPoolCreate(&g_AlertEventPool);
    AlertEventAdd(&g_AlertEventPool, kind, 5, at, 1000.0f, 1000.0f);
  }
  // The previous position is set to the same point, so the player does not seem to have moved in
  // its first frame. Every call makes another unit and points g_PlayerUnit at it; the earlier one
  // stays in the pool unless the test releases it.
  EnemyBase* Player(Vec4 at, float yaw = 0.0f) {
    auto* p = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    p->id = EM_ID_PLAYER;
    p->position = p->prevPosition = at;
    p->rotation.y = yaw;
    g_PlayerUnit = p;
    return p;
  }
  // One frame of the unit: the pool's driver, with the frame counter and the prompt list of a frame.
  static void Step(EnemyBase* u, int frames = 1) {
    // Stops early once the unit is gone, so a large frame count is fine for an object that ends
    // itself. The prompts are reset before each update, so afterwards the list shows the last
    // frame only. No other unit is stepped.
    for (int i = 0; i < frames && UnitIsLive(u); ++i) {
      ActionPromptReset(g_ActionPrompts);
      EmUpdate(u);
      ++g_SystemWork->game.frameCounter;
    }
  }
  // Writes straight into the hit record, past any collision test, so even a unit without an active
  // hit shape can be hit. The hit stays pending until the next step.
  static void Hit(EnemyBase* u, uint8_t kind, const Vec4& at, const void* source = nullptr, int32_t value = 0) {
    EmHitSet(&u->hitRecord, EM_HIT_PENDING, 0, kind, &at, value, source);
  }
  static int Sounds(int category, int index) {
    int n = 0;
    for (const ObjCall& c : Played()) n += c.kind == OBJ_CALL_SOUND && c.a == category && c.b == index;
    return n;
  }
  static int Effects(int bank, int number) {
    int n = 0;
    for (const ObjCall& c : Played()) n += c.kind == OBJ_CALL_EFFECT && c.a == bank && c.b == number;
    return n;
  }

  // A room in both collision systems: a floor at height 0 (or the floors given) and walls across z
  // facing -z (pltest::RoomMesh).
  void Room(const std::vector<pltest::Wall>& walls = {}, const std::vector<pltest::Floor>& floors = {}) {
    kept_.push_back(pltest::RoomMesh(walls, floors));
    const Bytes& mesh = kept_.back();
    HitSystemInit(0, 8, mesh.data(), uint32_t(mesh.size()));
    HitSystemInit(1, 8, mesh.data(), uint32_t(mesh.size()));
  }
  static int Shots(int kind) {
    int n = 0;
    for (const ObjCall& c : Played()) n += c.kind == OBJ_CALL_SHOT && c.a == kind;
    return n;
  }

  // A deque, because push_back leaves its existing elements in place: Data still uses its
  // reference to the model after adding the texture pack, which a vector could have moved.
  std::deque<Bytes> kept_;
  Bytes floor_;
};

}  // namespace objemtest

using objemtest::Count;
using objemtest::Last;
using objemtest::Played;
using objemtest::Spawned;
using objemtest::Wrecks;
