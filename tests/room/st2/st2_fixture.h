// The stage-2 rooms' tests on the RoomTest fixture: the room's placements (enemy-set entries of the
// current room, characters placed for them and bound by set number), set objects by table index, areas
// by id at places of their own, and the room's traced calls picked by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/enemy_packs.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/em57/em57.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/frame/room_script.h"
#include "dwr/files/dwr_stream.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/room_fixture.h"
#include "world/world_fixtures.h"

namespace room_test {

// Bit n of a room's flag word (bit 0 the top one), as the rooms' flag numbers count them.
constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class St2Test : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    EtcReset();
    ObjPoolInit(16);
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);  // no set objects until a test makes them
  }
  void TearDown() override {
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    EtcReset();
    ObjPoolClear();
    RoomTest::TearDown();
  }

  // The room entered with its flags, its file and its set-up run.
  void Start(uint16_t room, uint32_t flags, const Bytes& file, RoomFunction init) {
    Enter(room, file);
    RoomGetState(room)->flags = flags;
    Init(init);
  }

  // Enemy-set entry n of the current room, enabled, of the character id (the pool's placeholder by
  // default: made without an enemy type).
  static uint8_t* SetEntry(int n, uint8_t id = EM_ID_PLACEHOLDER) {
    uint8_t* e = g_SystemWork->game.enemySet[n];
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = id;
    DwrStoreLE16(e + EM_SET_ENTRY_ROOM, g_SystemWork->game.currentRoom);
    return e;
  }
  // A character placed for entry n in this visit, active, of a common-family id.
  static EnemyBase* Placed(int n, const Vec4& at, uint8_t id = 0x11) {
    SetEntry(n, id)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    EnemyBase* e = Character(id, at);
    if (!e) return nullptr;
    e->setNumber = static_cast<uint8_t>(n);
    e->stateBits |= 1u << 5;
    return e;
  }
  // Every character but the player, the partner and the object enemies released at once (their slots
  // free for the next case of a table).
  static void ReleaseCharacters() {
    std::vector<BaseObject*> units;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (u != g_PlayerUnit && u != g_PartnerUnit && !IsObjem(static_cast<EnemyBase*>(u))) units.push_back(u);
    for (BaseObject* u : units) g_EnemyPool.ReleaseNow(u);
  }
  // A character of the common family's class (built on its package), active, engaged or not.
  static EmCommon* Fighter(const Vec4& at, bool engaged) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x11, 0);
    if (!u) return nullptr;
    u->hp = 100;
    u->flags |= UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
    u->stateBits |= 1u << 5;
    if (engaged) u->aiFlags |= EM_AI_HUNTING;
    Place(u, at);
    return u;
  }
  // A fighter of the common family placed for entry n (the fixture runs no enemy moves: its class is
  // set as its first move sets it).
  static EmCommon* FighterOf(int n, const Vec4& at) {
    EmCommon* u = Fighter(at, false);
    if (!u) return nullptr;
    u->unitClass = EM_UNIT_CLASS_COMMON;
    SetEntry(n, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    u->setNumber = static_cast<uint8_t>(n);
    return u;
  }
  static bool IsObjem(const EnemyBase* e) { return e->id >= EM_ID_OBJECT_FIRST && e->id <= EM_ID_OBJECT_LAST; }
  static void Deactivate(EnemyBase* e) { e->stateBits &= ~(1u << 5); }

  // A one-way lever or a gate as the scenery placements make them (a two-joint model, far from
  // everything), recorded at a scenery instance.
  EnemyBase* LeverAt(int instance) { return EtcAt(instance, kEtcLever, EmLeverCreate(ObjemData(), &kFar, &kStill, 1)); }
  EnemyBase* GateAt(int instance) { return EtcAt(instance, kEtcGate, EmGateCreate(ObjemData(), &kFar, &kStill, 2, 1)); }
  // A breakable prop of variant 0 on the instance's own record.
  EnemyBase* Em57At(int instance) { return PropAt(instance, kEtcEm57, kFar); }
  // A door, an item box or a toppler as the scenery placements make them, recorded at a scenery instance.
  EnemyBase* DoorAt(int instance) { return EtcAt(instance, kEtcDoor, ObjObjemPortGet().EmDoorCreate(ObjemData(), &kFar, &kStill, 1, instance)); }
  EnemyBase* ItemBoxAt(int instance) {
    return EtcAt(instance, kEtcItemBox, ObjObjemPortGet().EmItemBoxCreate(ObjemData(), &kFar, &kStill, 0, instance));
  }
  EnemyBase* TopplerAt(int instance) {
    return EtcAt(instance, kEtcToppler, ObjObjemPortGet().EmTopplerCreate(ObjemData(), &kFar, &kStill, 0, instance));
  }
  // A throwable prop (scenery type 11 or 16) at a place, recorded at a scenery instance.
  EnemyBase* PropAt(int instance, uint16_t type, const Vec4& at) {
    return EtcAt(instance, type, ObjObjemPortGet().Em57Create(ObjemData(), &at, &kStill, 0, instance));
  }
  // A unit recorded at an instance under a scenery type (the lever's 14, the gate's 15).
  EnemyBase* EtcAt(int instance, uint16_t type, EnemyBase* unit) {
    EXPECT_NE(unit, nullptr) << instance;
    etcRecords_.emplace_back(64, 0);
    scenario_test::PutLE16(etcRecords_.back(), ETS_TYPE, type);
    scenario_test::PutLE16(etcRecords_.back(), ETS_INSTANCE, static_cast<uint16_t>(instance));
    EtcSlotRecord(static_cast<uint32_t>(instance), etcRecords_.back().data(), unit);
    return unit;
  }
  static constexpr uint16_t kEtcLever = 14, kEtcGate = 15, kEtcEm57 = 10, kEtcDoor = 13, kEtcItemBox = 1,
                            kEtcToppler = 4;

  // Set objects at the table indices (one-joint models), each at its place.
  void SetObjects(const std::vector<scene_test::SetRecord>& records) {
    smd_ = scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
    ASSERT_EQ(SetObjLoad(smd_.data(), static_cast<uint32_t>(smd_.size()), nullptr, 0, nullptr, 0), records.size());
    ASSERT_EQ(SetObjSetupAll(-1), 0);
  }

  // Set objects at the table indices, object n at (1000 n, 0, 30000).
  void SetObjectsAt(const std::vector<uint8_t>& indices) {
    std::vector<scene_test::SetRecord> records;
    for (uint8_t n : indices) {
      scene_test::SetRecord r;
      r.index = n, r.x = 1000.0f * n, r.z = 30000.0f;
      records.push_back(r);
    }
    SetObjects(records);
  }

  // A script area at its own place (x = 10000 * (id + 1), far from every other), fired once.
  static scene_test::AreaDef ScriptArea(uint8_t id, bool once = true) {
    scene_test::AreaDef a;
    a.kind = AREA_KIND_SCRIPT, a.id = id, a.x = At(id).x, a.z = 0.0f, a.base = -500.0f, a.height = 4000.0f;
    if (once) a.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
    return a;
  }
  // A presence area (polled by AreaIsTouched) at its own place.
  static scene_test::AreaDef PresenceArea(uint8_t id) {
    scene_test::AreaDef a = ScriptArea(id, false);
    a.kind = AREA_KIND_PRESENCE;
    return a;
  }
  // A flag area raising game flag n while the player stands in it (ids from 40: flag 64 is area 40).
  static scene_test::AreaDef FlagArea(uint32_t n) {
    scene_test::AreaDef a = PresenceArea(static_cast<uint8_t>(n - 24));
    a.kind = AREA_KIND_FLAG;
    a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
              {AREA_FLAG_NUMBER, scene_test::U16(static_cast<uint16_t>(n))}};
    return a;
  }
  static Vec4 FlagAt(uint32_t n) { return At(static_cast<int>(n - 24)); }
  // An area of the item list (ids from 128), a presence area at its own place.
  static scene_test::AreaDef ItemArea(int id) {
    scene_test::AreaDef a = PresenceArea(static_cast<uint8_t>(id));
    a.id = static_cast<uint8_t>(id - AREA_ITEM_ID_BIAS);
    return a;
  }
  static Vec4 At(int area) { return Vec4{10000.0f * static_cast<float>(area + 1), 0.0f, 0.0f, 1.0f}; }
  // The player into an area (or anywhere), turned to yaw.
  void PlayerTo(const Vec4& at, float yaw = -1.0f) { Place(player_, at, yaw); }
  void PlayerAway(float yaw = -1.0f) { PlayerTo(Vec4{-50000.0f, 0.0f, -50000.0f, 1.0f}, yaw); }

  // Room frames until a line is traced (at most n); whether it was.
  static bool FramesUntil(RoomFunction frame, const std::string& line, int n) {
    for (int i = 0; i < n && !Traced(line); ++i) RoomFrames(frame, 1);
    return Traced(line);
  }
  // The traced lines that start with a prefix, in order.
  static std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& s : Trace())
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  static int Calls(const std::string& prefix) { return static_cast<int>(Lines(prefix).size()); }
  static bool Faulted() { return Calls("RoomFault") > 0; }

  Bytes smd_;

 private:
  PlacementData ObjemData() {
    if (objemData_.empty()) objemData_ = {room_test::ChainModel(2), worldtest::TexturePack()};
    return PlacementData{objemData_[0].data(), static_cast<uint32_t>(objemData_[0].size()), objemData_[1].data(),
                         static_cast<uint32_t>(objemData_[1].size())};
  }
  static constexpr Vec4 kFar{0.0f, 0.0f, -90000.0f, 1.0f}, kStill{};
  std::vector<Bytes> objemData_, etcRecords_;
};

}  // namespace room_test
