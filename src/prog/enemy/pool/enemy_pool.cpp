/*
 * Creates, updates and releases the characters of a room, and shows them to the rest of the
 * runtime. Construct turns an id into a unit by way of registered class constructors or a loaded
 * module's create hook, then stamps the common fields. MoveAll lets the route planner choose among
 * the live units before any of them is updated. Other systems reach units through visitors,
 * tickets that detect a reused slot, and player and partner queries that first check that the
 * global pointer names a unit held here.
 */
#include "prog/enemy/pool/enemy_pool.h"

#include <new>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/lib/em_attach.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/objects/unit_refs.h"

EnemyPool g_EnemyPool;
PlayerKindCreator PlayerKindCreateHook = nullptr;
ModelObject* ParkedPartner = nullptr;

namespace {

constexpr uint32_t kPlannerCandidates = 256;
constexpr uint8_t kShadingSubUnitOwner = 0x23;  // the attached character that passes its shading on

EnemyBase* AsUnit(BaseObject* unit) { return static_cast<EnemyBase*>(unit); }

// The player and partner pointers name pool units once their classes set them.
bool PlayerInPool() { return g_PlayerUnit && g_EnemyPool.Holds(g_PlayerUnit); }
bool PartnerInPool() { return g_PartnerUnit && g_EnemyPool.Holds(g_PartnerUnit); }

// Constant initialised, so a registration made by another file's static initialiser cannot be
// wiped by a later initialisation of this table.
constinit EnemyClassConstructor g_classes[ENEMY_CLASS_GROUPS] = {};

int ConstructClass(EnemyClassGroup group, void* slot, uint8_t which) {
  const EnemyClassConstructor construct = EnemyClassesOf(group);
  return construct ? construct(slot, which) : 0;
}

int ConstructModule(void* slot, uint8_t id) {
  uint8_t* data = ReadModuleGet(id, nullptr, 0);
  if (!data || !EnemyCreateHook) return 0;
  const ModuleSlot* module = ReadModuleFind(id);
  // The data block is published only around the hook call and cleared straight after it, whether
  // or not the build succeeded, so the next construction cannot pick up this module's block.
  EnemyBasePendingData(data, module ? module->dataSize : 0);
  const int built = EnemyCreateHook(slot);
  EnemyBasePendingData(nullptr, 0);
  return built;
}

}  // namespace

// A second registration for a group replaces the first, and a null one leaves the group unable to
// build.
bool EnemyClassesRegister(EnemyClassGroup group, EnemyClassConstructor construct) {
  if (group >= ENEMY_CLASS_GROUPS) return false;
  g_classes[group] = construct;
  return true;
}

EnemyClassConstructor EnemyClassesOf(EnemyClassGroup group) {
  return group < ENEMY_CLASS_GROUPS ? g_classes[group] : nullptr;
}

int EnemyPool::Construct(void* slot, uintptr_t argument) {
  // Only the low byte counts: an argument of 0x156 builds id 0x56.
  const uint8_t id = static_cast<uint8_t>(argument);
  int built = 0;
  if (id == EM_ID_PLAYER) {
    const uint8_t kind = g_SystemWork->game.playerKind;
    // Kinds 0 and 1 come from the registered player classes and 2 to 5 from the hook, when one is
    // set. Any other kind builds nothing.
    if (kind <= 1)
      built = ConstructClass(ENEMY_CLASSES_PLAYER, slot, kind);
    else if (kind <= 5 && PlayerKindCreateHook)
      built = PlayerKindCreateHook(slot);
  } else if (id <= EM_ID_MODULE_LAST) {
    built = ConstructModule(slot, id);
  } else if (id >= EM_ID_OBJECT_FIRST && id <= EM_ID_OBJECT_LAST && id != EM_ID_OBJECT_NONE) {
    built = ConstructClass(ENEMY_CLASSES_OBJECT, slot, id);
  } else if (id == EM_ID_PLACEHOLDER) {
    new (slot) EnemyBase();
    built = 1;
  }
  if (!built) return 0;
  // These fields are written after the constructor because constructing the object in the slot
  // would overwrite them. A failed build returns earlier and uses up no serial number.
  EnemyBase* unit = static_cast<EnemyBase*>(slot);
  unit->serial = serial_++;
  unit->flags |= EM_FLAG_BUILT_2 | EM_FLAG_BUILT;
  unit->ownDataBlock = unit->dataBlock;
  unit->id = id;
  unit->setNumber = EM_SET_NONE;
  return 1;
}

int EnemyPool::Release(BaseObject* unit) {
  // A unit already released, or a slot never built, is left alone.
  if (!SysIsValidPtr(unit) || !UnitIsLive(unit)) return 0;
  // The model goes first, while the unit is still whole; UnitPool::Release comes after it.
  ModelRelease(static_cast<ModelObject*>(unit));
  const int released = UnitPool::Release(unit);
  EmObjemPortGet().ObjEnemyUnitReleased(unit);
  return released;
}

int EnemyPool::ReleaseNow(BaseObject* unit) {
  // The caller's mode is restored afterwards, so an immediate release inside another pass does not
  // change how that pass releases units. The unit must not be used after this call.
  const uint8_t mode = DeleteMode();
  SetDeleteMode(POOL_DELETE_AT_ONCE);
  const int released = Release(unit);
  SetDeleteMode(mode);
  return released;
}

void EnemyPool::InitRoom(uint32_t capacity) {
  Init(capacity);
  g_CharacterPool = this;
  // The global unit pointers would otherwise still name units of the pool's earlier contents.
  g_PlayerUnit = nullptr;
  g_PartnerUnit = nullptr;
  ParkedPartner = nullptr;
}

void EnemyPool::ReleaseAllButPlayer() {
  for (BaseObject* unit = LiveHead(); unit;) {
    // Read before the release, which may take the unit off the list. The partner gets no
    // exemption: only the player's id is spared.
    BaseObject* next = unit->next;
    if (AsUnit(unit)->id != EM_ID_PLAYER) Release(unit);
    unit = next;
  }
}

EnemyBase* EnemyPool::FindById(uint8_t id, const EnemyBase* start) const {
  // The search begins after start, so passing the last result back finds the next unit with the
  // same id; null begins at the head.
  for (BaseObject* unit = start ? start->next : LiveHead(); unit; unit = unit->next)
    if (AsUnit(unit)->id == id) return AsUnit(unit);
  return nullptr;
}

// The camera's alert test (through WorldEnemyPort).
bool EmPoolAnyStateBit0() { return g_EnemyPool.AnyStateBit0(); }

bool EnemyPool::AnyStateBit0() const {
  for (BaseObject* unit = LiveHead(); unit; unit = unit->next)
    if (AsUnit(unit)->stateBits & 1u) return true;
  return false;
}

void EnemyPool::MoveAll() {
  Sweep();
  // The planners take their turns in the order the units are stored (the live list runs the other
  // way: creation pushes at its head).
  RouteUnitState* states[kPlannerCandidates];
  const void* units[kPlannerCandidates];
  uint32_t count = 0;
  // states and units are filled in step, so one index names the same unit in both. Live units
  // beyond the 256th are not offered to the planner but are still updated below.
  for (uint32_t i = 0; i < Capacity() && count < kPlannerCandidates; ++i) {
    BaseObject* unit = UnitAt(i);
    if (!UnitIsLive(unit)) continue;
    states[count] = &AsUnit(unit)->route;
    units[count++] = unit;
  }
  RouteUnitState* player = PlayerInPool() ? &static_cast<EnemyBase*>(g_PlayerUnit)->route : nullptr;
  RouteSelectPlanner(player, states, units, count);
  const uint32_t gameFlags = g_SystemWork->room.gameFlags;
  // In this mode the partner alone is updated, and nobody is when it is held or absent. The
  // planner choice above has already been made by then.
  if (gameFlags & GAME_FLAG_PARTNER_ONLY) {
    if (PartnerInPool() && !(gameFlags & GAME_FLAG_PARTNER_HELD))
      EmUpdate(static_cast<EnemyBase*>(g_PartnerUnit));
    return;
  }
  for (BaseObject* unit = LiveHead(); unit;) {
    BaseObject* next = unit->next;  // a unit may release itself in its update
    EmUpdate(AsUnit(unit));
    unit = next;
  }
}

uint32_t EnemyPoolTicket(const EnemyBase* unit) {
  uint32_t index = 0;
  if (!unit || !g_EnemyPool.Holds(unit, &index)) return 0xFFFFFFFFu;
  // The low half is the slot index and the high half the low 16 bits of the slot's serial: index 5
  // with serial 3 gives 0x00030005.
  return (index & 0xFFFFu) | (unit->slotSerial << 16);
}

EnemyBase* EnemyPoolFromTicket(uint32_t ticket) {
  BaseObject* unit = g_EnemyPool.UnitAt(ticket & 0xFFFFu);
  // The index alone would accept whatever unit now occupies the slot. Comparing the serial halves
  // turns an old ticket into null once the slot's serial has moved on.
  if (!unit || !UnitIsLive(unit) || (unit->slotSerial & 0xFFFFu) != ticket >> 16) return nullptr;
  return static_cast<EnemyBase*>(unit);
}

// ---- The runtime's view of the pool ------------------------------------------------------------------

void EnemyPoolClear() {
  g_EnemyPool.Forget();
  g_CharacterPool = &g_EnemyPool;
}

void EnemyPoolInit(uint32_t count) {
  g_EnemyPool.Forget();
  g_EnemyPool.InitRoom(count);
  EmModulesRegister();
}

void EnemyPoolMoveAll() { g_EnemyPool.MoveAll(); }

namespace {

uint8_t ShadingKind(const BaseObject* unit) {
  // The player is tested first, so a unit named by both pointers counts as the player.
  if (unit == g_PlayerUnit) return SHADING_KIND_PLAYER;
  return unit == g_PartnerUnit ? SHADING_KIND_PARTNER : SHADING_KIND_OTHER;
}

uint8_t DrawRole(const BaseObject* unit) {
  if (unit == g_PlayerUnit) return DRAW_ROLE_PLAYER;
  return unit == g_PartnerUnit ? DRAW_ROLE_PARTNER : DRAW_ROLE_OTHER;
}

}  // namespace

// Every built unit in pool order, released ones too (the shading tests the flags itself).
void EnemyPoolShadingVisit(void (*visit)(const ShadingUnit& unit, void* context), void* context) {
  for (uint32_t i = 0; i < g_EnemyPool.Capacity(); ++i) {
    BaseObject* slot = g_EnemyPool.UnitAt(i);
    if (!(slot->flags & UNIT_LIVE)) continue;
    EnemyBase* unit = AsUnit(slot);
    // Cleared for each unit, so attached and attachedSub stay null unless the player branch fills
    // them. The record lives only for the visit call; a visitor that needs it later must copy it.
    ShadingUnit u{};
    u.unitFlags = unit->flags;
    u.kind = ShadingKind(unit);
    u.position = unit->position;
    u.shading = &unit->shading;
    if (u.kind == SHADING_KIND_PLAYER) {
      // The unit attached to the player, and that unit's own when it is character 0x23.
      if (ModelObject* attached = EmAttachedUnit(unit)) {
        u.attached = &attached->shading;
        if (attached->id == kShadingSubUnitOwner)
          if (ModelObject* sub = EmAttachedUnit(attached)) u.attachedSub = &sub->shading;
      }
    }
    visit(u, context);
  }
}

// The live list, as the frame draw's character pass walks it.
void EnemyPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context) {
  // The next link is read after the visit, unlike in MoveAll, so a visitor must not release the
  // unit it is given.
  for (BaseObject* unit = g_EnemyPool.LiveHead(); unit; unit = unit->next) {
    EnemyBase* e = AsUnit(unit);
    visit(DrawCandidate{static_cast<ModelObject*>(e), e->flags, 0, DrawRole(e), e->lightGroup}, context);
  }
}

bool EmUnitDying(const void* unit) {
  const auto* u = static_cast<const EnemyBase*>(unit);
  // Both conditions are needed: a unit at zero hit points that has not yet entered its dying
  // routine does not count.
  return u && u->hp <= 0 && u->routine[0] == EM_ROUTINE_DYING;
}

bool PlayerExists() { return PlayerInPool(); }
bool PartnerExists() { return PartnerInPool(); }
// A result of 0 can also mean that there is no player in the pool.
uint32_t PlayerFlagsGet() { return PlayerInPool() ? g_PlayerUnit->flags : 0; }
void PlayerMove() {
  if (PlayerInPool()) g_PlayerUnit->Move();
}
bool PlayerPlacementGet(float position[4], float* yaw) {
  // On false neither output is written, so the caller must not read them.
  if (!PlayerInPool()) return false;
  const Vec4& p = g_PlayerUnit->position;
  position[0] = p.x, position[1] = p.y, position[2] = p.z, position[3] = p.w;
  *yaw = g_PlayerUnit->rotation.y;
  return true;
}
// The pool check comes before the cast, because only a unit built here is known to be an
// EnemyBase.
EmHitRecord* PlayerHitRecord() { return PlayerInPool() ? &static_cast<EnemyBase*>(g_PlayerUnit)->hitRecord : nullptr; }
EmHitRecord* PartnerHitRecord() {
  return PartnerInPool() ? &static_cast<EnemyBase*>(g_PartnerUnit)->hitRecord : nullptr;
}
