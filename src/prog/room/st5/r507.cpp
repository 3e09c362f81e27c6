// Room 0x507: the gate event. Areas 20, 24 and 25 play r507s00, which sets progress flag 193 (rooms
// 0x504 to 0x506 take their later layout), removes the room's enemies, places the player and saves the
// restart point. Before it four guards (set numbers 141 to 144) are replaced from two reserves as they
// fall, and the event areas open only while no enemy of ids 0x10 to 0x20 stands in one box. Two
// one-shot gates, six fixed enemies made from records built here and a hanging prop.
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagEvent = 0, kFlagGateA = 1, kFlagGateB = 2, kFlagCheckpoint = 3, kFlagArea27 = 4, kFlagArea28 = 5 };
enum : uint32_t { kGlobalAreasOpened = 2, kGlobalBoxClear = 3, kGlobalHoldGuards = 64, kGlobalEventZone = 65 };
enum : int { kGuards = 4, kReserveFirst = 4, kRetired = 4, kSlots = 9, kMaxRespawns = 6, kRetireCycle = 60 };
enum : int { kGuardEntry = 141, kReserveEntry = 145, kReserveOrder = 15, kDoorEvent = 8 };
enum : uint8_t { kModuleGuards = 18 };
constexpr float kDegree = 0.017453292f, kGateTurn = 110.0f * kDegree;
constexpr char kScene[] = "event/evd/r507s00.evd";

// The six fixed enemies' records (position in tenths, yaw in 32768 units a turn).
struct Fixed {
  uint8_t id, variant, startKind;
  uint16_t hp;
  int16_t x, y, z, yaw;
  uint32_t last;
};
constexpr Fixed kFixed[6] = {{41, 0, 1, 10, 7772, -574, -2608, -7918, 11},   {41, 0, 1, 10, 7723, -574, -2608, -7918, 10},
                             {41, 0, 1, 10, 7902, -574, -2611, -7918, 11},   {46, 1, 0, 1000, 11412, -825, -3360, -3549, 0},
                             {46, 0, 1, 1000, 11111, -658, -3526, 15291, 0}, {46, 1, 1, 1000, 10919, -656, -3286, -9648, 0}};
// Slots 2 to 8 of the later group.
constexpr int kLaterEntries[7] = {132, 134, 135, 136, 152, 137, 139};

struct R507Work {
  uint8_t musicOn;
  ActorHandle guards[6];      // 0 to 3 the guards, 4 and 5 the reserves
  ActorHandle retired[kRetired];  // reserves replaced, released once gone
  ActorHandle slots[kSlots];
  uint16_t guardBits;    // bits 0 to 3: guard bound; 4 and 5: reserve in use
  uint16_t replacedBits;
  uint16_t retiredBits;
  int16_t retireTimer;
  uint16_t respawns;
  uint16_t seenActive;  // bit r: reserve r has been active since it was made
  uint8_t fixed[6][EM_SET_ENTRY_SIZE];  // the fixed enemies' records
  MotionData propMotions[3];
};
R507Work* g_work = nullptr;

void BindLater(int first) {
  for (int slot = first; slot <= 8; ++slot) ActorBindSlot(slot, kLaterEntries[slot - 2], 0, g_work->slots);
}
void WakeArea28Group() {
  for (int slot : {2, 3, 6, 7, 8}) ActorCallOp12(&g_work->slots[slot]);
}

// ---- Gates --------------------------------------------------------------------------------------------

// Gate 0's leaves are set objects 41 and 42, gate 1's 43 and 44: their first parts turn 110 degrees
// apart, at once or over 30 frames with room sound 26.
void Gate(uint32_t gate, bool atOnce) {
  if (gate > 1) return;
  const int first = gate == 0 ? 41 : 43;
  ModelPart* leaves[2] = {RoomSetObjPart(first), RoomSetObjPart(first + 1)};
  if (atOnce) {
    if (leaves[0]) leaves[0]->rotation.y = -kGateTurn;
    if (leaves[1]) leaves[1]->rotation.y = kGateTurn;
    return;
  }
  RoomSound(26);
  for (int f = 0; f < 30; ++f) {
    if ((leaves[0] = RoomSetObjPart(first))) leaves[0]->rotation.y -= kGateTurn / 30.0f;
    if ((leaves[1] = RoomSetObjPart(first + 1))) leaves[1]->rotation.y += kGateTurn / 30.0f;
    EvtWait(1);
  }
}
void GateOpen(uint32_t gate) { Gate(gate, false); }
void GateOpened(uint32_t gate) {
  Gate(gate, true);
  EvtTaskEnd();
}

// ---- Guards -------------------------------------------------------------------------------------------

// Global flag 3 clear while a live, active enemy of ids 16 to 32 stands strictly inside the box.
void BoxCheck() {
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    const auto* e = static_cast<const EnemyBase*>(b);
    if (!UnitIsLive(e) || e->id <= 15 || e->id > 32 || !EmFlagTest(e, 5)) continue;
    const float x = e->position.x, z = e->position.z;
    if (x > 117527.0f && x < 123447.0f && z > -27359.0f && z < -17213.0f) return FlagArrayClear(kGlobalBoxClear);
  }
  FlagArraySet(kGlobalBoxClear);
}

// A reserve made anew from its entry on handle `h`; its old unit goes to a free retired entry first (no
// free entry: nothing is made). Whether a unit was made.
bool SpawnReserve(int h, int entry, uint32_t order) {
  ActorHandle* handle = &g_work->guards[h];
  if (ActorGet(handle)) {
    int free = 0;
    while (free < kRetired && (g_work->retiredBits & (1u << free))) ++free;
    if (free == kRetired) return false;
    g_work->retired[free] = *handle;
    g_work->retiredBits |= static_cast<uint16_t>(1u << free);
  }
  EnemyBase* unit = EmSpawnFromEntry(g_SystemWork->game.enemySet[entry]);
  RoomTrace("Reserve %d from entry %d %s", h, entry, unit ? "made" : "none");
  if (!unit) return false;
  g_work->seenActive &= static_cast<uint16_t>(~(1u << (h - kReserveFirst)));
  unit->setNumber = static_cast<uint8_t>(entry);
  ActorBindUnit(handle, unit, 1);
  ActorSetStatus(handle, 1);
  if (order == 0) {
    ActorCallOp12(handle);
  } else if (g_PlayerUnit) {
    const Vec4 at = g_PlayerUnit->position;
    ActorCallOp16(handle, &at, order);
  }
  return true;
}

void ReplaceGuard() {
  R507Work& w = *g_work;
  for (int i = 0; i < kGuards; ++i) {
    if (w.guardBits & (1u << i)) continue;
    if (EnemyBase* e = EmFindBySetNo(kGuardEntry + i); e && ActorBindUnit(&w.guards[i], e, 1))
      w.guardBits |= static_cast<uint16_t>(1u << i);
  }
  if ((w.guardBits & 0xF) != 0xF) return;
  const uint16_t reserves = w.guardBits & 0x30;
  if (reserves == 0x30) return;
  for (int i = 0; i < kGuards; ++i) {
    if ((w.replacedBits & (1u << i)) || ActorIsActive(&w.guards[i])) continue;
    const int r = reserves == 0x10 ? 1 : reserves == 0x20 ? 0 : static_cast<int>(MathRand() & 1);
    if (!SpawnReserve(kReserveFirst + r, kReserveEntry + r, kReserveOrder)) return;
    w.guardBits |= static_cast<uint16_t>(0x10u << r);
    w.replacedBits |= static_cast<uint16_t>(1u << i);
    RoomTrace("Guard %d replaced by reserve %d", i, r);
    return;
  }
}

// A reserve that has fallen (active once since it was made, no longer active) made anew.
void RespawnReserve() {
  R507Work& w = *g_work;
  for (int r = 0; r < 2; ++r) {
    if (!(w.guardBits & (0x10u << r))) continue;
    if (ActorIsActive(&w.guards[kReserveFirst + r])) {
      w.seenActive |= static_cast<uint16_t>(1u << r);
      continue;
    }
    if (!(w.seenActive & (1u << r))) continue;
    if (SpawnReserve(kReserveFirst + r, kReserveEntry + r, kReserveOrder)) ++w.respawns;
    return;
  }
}

void Guards(uint32_t) {
  while (!RoomFlagIs(kFlagEvent)) {
    if (!FlagArrayTest(kGlobalHoldGuards) && g_work->respawns < kMaxRespawns) {
      ReplaceGuard();
      RespawnReserve();
    }
    BoxCheck();
    EvtWait(1);
  }
  EvtTaskEnd();
}

// The replaced reserves released once they are gone (live, no longer active, their query true).
void ReleaseRetired() {
  for (int i = 0; i < kRetired; ++i) {
    ActorHandle* h = &g_work->retired[i];
    if (!(g_work->retiredBits & (1u << i)) || !ActorIsLive(h) || ActorIsActive(h) || !ActorCallOp18(h)) continue;
    ActorRelease(h);
    g_work->retiredBits &= static_cast<uint16_t>(~(1u << i));
  }
}

// ---- The event ----------------------------------------------------------------------------------------

void EventAreas(uint32_t) {
  while (!RoomFlagIs(kFlagEvent)) {
    if (FlagArrayTest(kGlobalEventZone)) {
      const int open = FlagArrayTest(kGlobalBoxClear) ? 1 : 0;
      if (FlagArrayTest(kGlobalAreasOpened)) {
        AreaEnable(24, open);
        AreaEnable(25, AreaIsEnabled(24));
      } else {
        AreaEnable(20, open);
      }
      FlagArraySet(kGlobalAreasOpened);
    } else {
      FlagArrayClear(kGlobalAreasOpened);
    }
    EvtWait(1);
  }
  RoomAreasEnable({20, 24, 25}, 0);
  EvtTaskEnd();
}

void Area27(uint32_t) {
  RoomFlagOn(kFlagArea27);
  ROOM_CALL(ActorCullFarthest, 2, kSlots, 1, g_work->slots);
  const int n = SceCountEnemies(0x10, 0x20);
  if (n <= 8) {
    const int first = n > 2 ? n : 2;
    for (int slot = first; slot <= 8; ++slot) {
      if (slot != first) EvtWait(1);
      ActorBindSlot(slot, kLaterEntries[slot - 2], 0, g_work->slots);
    }
  }
  EvtTaskEnd();
}
void Area28(uint32_t) {
  RoomFlagOn(kFlagArea28);
  WakeArea28Group();
  EvtTaskEnd();
}

void Event(uint32_t) {
  if (RoomFlagIs(kFlagEvent)) return EvtTaskEnd();
  RoomFlagOn(kFlagEvent);
  ROOM_CALL(BgmRoomStop, 3);
  SceEventLock(0);
  RoomPlayScene(kScene, 0);
  SceEventUnlock(0);
  SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  RoomProgressOn(ST5_PROGRESS_GATE_EVENT);
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 1);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(kDoorEvent, &door) && door) ROOM_CALL(EmDoorRelease, door);
  AreaEnable(26, 0);
  ROOM_CALL(SceRemoveEnemies, 0x10, 0x20);
  for (int entry : {148, 149}) {
    EvtWait(1);
    St5BringIn(entry);
  }
  EvtWait(1);
  ActorBindSlot(0, 150, 0, g_work->slots);
  EvtWait(1);
  ActorBindSlot(1, 151, 0, g_work->slots);
  AreaEnable(17, 0);
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 at{119682.0f, -7720.0f, -26880.0f, 1.0f}, turn{0.0f, 2.0f, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
  RoomFlagOn(kFlagCheckpoint);
  RoomSnapshotSave();
  RoomAreaSet(27, Area27);
  AreaEnable(27, 1);
  RoomAreaSet(28, Area28);
  AreaEnable(28, 1);
  EvtTaskEnd();
}
void EventStart(uint32_t) {
  RoomStart(Event);
  AreaEnable(25, 0);
  EvtTaskEnd();
}

void AreaMusic(uint32_t on) {
  if (on == 1 && !g_work->musicOn) {
    g_work->musicOn = 1;
    ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  } else if (on == 0 && g_work->musicOn) {
    g_work->musicOn = 0;
    ROOM_CALL(BgmRoomStop, 3);
  }
  EvtTaskEnd();
}

// The six fixed enemies, each from a record of the work block built in place.
void SpawnFixed() {
  for (int i = 0; i < 6; ++i) {
    const Fixed& f = kFixed[i];
    uint8_t* e = g_work->fixed[i];
    std::memset(e, 0, EM_SET_ENTRY_SIZE);
    e[EM_SET_ENTRY_ID] = f.id;
    e[EM_SET_ENTRY_VARIANT] = f.variant;
    e[EM_SET_ENTRY_START_KIND] = f.startKind;
    DwrStoreLE16(e + EM_SET_ENTRY_HP, f.hp);
    const int16_t words[6] = {f.x, f.y, f.z, 0, f.yaw, 0};
    for (int k = 0; k < 6; ++k)
      DwrStoreLE16(e + (k < 3 ? EM_SET_ENTRY_POSITION + 2 * k : EM_SET_ENTRY_ROTATION + 2 * (k - 3)),
                   static_cast<uint16_t>(words[k]));
    DwrStoreLE32(e + EM_SET_ENTRY_SIZE - 4, f.last);
    RoomTrace("EmSpawnFromEntry 0x%x at %d %d %d yaw %d", f.id, static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_POSITION)),
              static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_POSITION + 2)),
              static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_POSITION + 4)),
              static_cast<int16_t>(DwrLoadLE16(e + EM_SET_ENTRY_ROTATION + 2)));
    EmSpawnFromEntry(e);
  }
}

}  // namespace

void R507Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomAreasEnable({11, 13, 3, 2, 14, 21}, 0);
  if (!RoomFlagIs(kFlagEvent)) RoomAreasEnable({27, 28}, 0);
  ROOM_CALL(ReadModuleGet, kModuleGuards, nullptr, 0);
  if (RoomFlagIs(kFlagEvent)) {
    RoomAreasEnable({26, 17}, 0);
    ROOM_CALL(SceRemoveEnemies, 0x10, 0x20);
  }
  if (RoomFlagIs(kFlagArea27)) {
    BindLater(2);
  } else {
    ActorBindSlot(0, 150, 0, g_work->slots);
    ActorBindSlot(1, 151, 0, g_work->slots);
    RoomAreaSet(27, Area27);
  }
  if (RoomFlagIs(kFlagArea28))
    WakeArea28Group();
  else
    RoomAreaSet(28, Area28);
  if (!RoomFlagIs(kFlagEvent)) {
    RoomStart(EventAreas);
    RoomAreaSet(20, Event);
    RoomAreaSet(24, Event);
    RoomAreaSet(25, EventStart);
    RoomStart(Guards);
    EnemyBase* door = nullptr;
    if (EtcGetDoor(kDoorEvent, &door) && door) ROOM_CALL(EmDoorClose, door);
  }
  RoomAreasEnable({20, 24, 25}, 0);
  SceAreaOneShot(6, 133, kFlagGateA, 6, GateOpen, GateOpened, 0, 0);
  SceAreaOneShot(7, 134, kFlagGateB, 7, GateOpen, GateOpened, 1, 0);
  SpawnFixed();
  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(0, &toppler) && toppler) {
    const Vec4 at{toppler->position.x + 1800.0f, toppler->position.y, toppler->position.z, 1.0f};
    ModelSetPos(toppler, &at);
    ROOM_CALL(EmTopplerSetZone, toppler, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  const int motions[3] = {34, 36, 35};
  St5HangingProp(32, 33, Vec4{33528.0f, -7745.0f, -10770.0f, 1.0f}, 2.75f, motions, g_work->propMotions);
  RoomAreaSet(4, [](uint32_t) { AreaMusic(1); });
  RoomAreaSet(5, [](uint32_t) { AreaMusic(0); });
}

void R507Frame() {
  if (!g_work || RoomFlagIs(kFlagEvent)) return;
  if (++g_work->retireTimer > kRetireCycle) {
    g_work->retireTimer = 1;
    ReleaseRetired();
  }
}
