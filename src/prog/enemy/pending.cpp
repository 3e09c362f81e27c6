// Least bodies of the enemy framework, until it is built.
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"

#include "prog/runtime/memory/work.h"

#include "prog/enemy/pool/enemy_pool.h"
// The object-enemy classes wait for their subsystem: a unit of the base class stands in.
#include <new>
int ObjEnemyConstruct(void* slot, uint8_t) {
  new (slot) EnemyBase();
  return 1;
}

// The attachment records of the player and the enemies (least: nothing is attached).
#include "prog/enemy/pending.h"
#include "prog/enemy/services/em_services.h"
#include <initializer_list>
EnemyBase* EmAttachedUnit(const EnemyBase*) { return nullptr; }

// The scenario engine: no random drop, no placement record, no breakable prop yet.
#include "prog/scenario/pending.h"
bool SceRandomDrop(int, int, int*, int*) { return false; }
ModelObject* ScePlaceCharacter(const uint8_t*) { return nullptr; }
int SceBreakPropState(const ModelObject*) { return 0; }
void SceModuleEventRelease(int) {}

// The vault panels and toppling props wait for the object enemies: no panel lets anyone through, no
// prop stands in a zone or has toppled.
EnemyBase* EmVaultPanelAhead(const EnemyBase*, const Vec4*, const Vec4*, EmVaultPanelInfo*) { return nullptr; }
void EmVaultPanelActionTask(uint32_t) {}
bool EmTopplerInZone(const EnemyBase*, int) { return false; }
bool EmTopplerToppled(const EnemyBase*) { return false; }
EnemyBase* EmDoorFindNear(const EnemyBase*) { return nullptr; }
void EmDoorOpenFrom(EnemyBase*, const Vec4*) {}
int EmCreatureBodyTest(EnemyBase*, const Vec4*, float, Vec4*) { return 0; }
int DropScoreFirst() {
  int s = 0;
  for (int item : {4, 24, 32, 114}) s += EmServiceStandInGet().ItemCount(item);
  return s;
}
int DropScoreSecond() {
  int s = 0;
  for (int item : {5, 6, 18, 19, 20, 21, 22}) s += EmServiceStandInGet().ItemCount(item);
  return s;
}

// ---- What the enemy framework calls of the player, objects, items and weapons ---------------------
// (prog/enemy/services/em_services.h): each forwards to the installed stand-in, else to the least body.
#include "prog/enemy/services/em_services.h"
#include "prog/world/objects/unit_refs.h"

namespace {
EmServiceStandIn g_leastBodies;
EmServiceStandIn* g_standIn = nullptr;
}  // namespace

void EmServiceStandInSet(EmServiceStandIn* standIn) { g_standIn = standIn; }
EmServiceStandIn& EmServiceStandInGet() { return g_standIn ? *g_standIn : g_leastBodies; }

void EmServiceStandIn::PlDamage(EnemyBase* p, uint8_t kind, int damage, int unused, uint8_t stagger, float direction) {
  ::PlDamage(p, kind, damage, unused, stagger, direction);
}
void EmServiceStandIn::PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) { ::PlSetExtRoutine(unit, routine); }
void EmServiceStandIn::PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) {
  ::PartnerSetExtRoutine(unit, routine);
}
bool EmServiceStandIn::PlHasDamageCutItem() { return false; }
uint32_t EmServiceStandIn::PlWeaponMode() { return ::PlWeaponMode(); }
ModelObject* EmServiceStandIn::ObjCreateDoorBar(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*) {
  return nullptr;
}
void EmServiceStandIn::ObjSetFollow(ModelObject*, ModelObject*, int, int) {}
ModelObject* EmServiceStandIn::ObjCreateEnemyProp(const EmBlock&, const EmBlock&, ModelObject*, const Vec4*,
                                                  const Vec4*) {
  return nullptr;
}
void EmServiceStandIn::ObjEnemyPropSetMotions(ModelObject*, const MotionData* const*) {}
ModelObject* EmServiceStandIn::ObjCreateSwing(const EmBlock&, const EmBlock&, ModelObject*) { return nullptr; }
void EmServiceStandIn::ObjSwingSetMotion(ModelObject*, ObjSwingChain*, int, const Vec4*, int) {}
ModelObject* EmServiceStandIn::ObjTakesDrop(uint8_t, const Vec4*, Vec4*, int*) { return nullptr; }
void EmServiceStandIn::Em60Attach(ModelObject*, ModelObject*, int) {}
void EmServiceStandIn::EmHeldObjectRemove(ModelObject* object) {
  if (!object || !g_EnemyPool.Holds(object)) return;
  static_cast<EnemyBase*>(object)->hp = 0;
  g_EnemyPool.Release(object);
}
void EmServiceStandIn::EmHeldObjectEffect(ModelObject*, int, int) {}
void EmServiceStandIn::EmHeldObjectSetStateEffect(ModelObject*, int, int) {}
MountedGun* EmServiceStandIn::MountedGunCreate(int) { return nullptr; }
void EmServiceStandIn::AreaDropItem(const Vec4* p, int i, int c, int k, int v, ModelObject* a, int s) {
  ::AreaDropItem(p, i, c, k, v, a, s);
}
bool EmServiceStandIn::ItemTakenTest(int, int) { return false; }
void EmServiceStandIn::ItemTakenSet(int, int) {}
void EmServiceStandIn::CarriedItemRegister(ModelObject*, const Vec4*, int, int, int) {}
void EmServiceStandIn::CarriedItemRelease(ModelObject*) {}
// The inventory's own counts.
int EmServiceStandIn::ItemCount(int id) {
  return id < 0 || id > 0xFFFF ? 0 : static_cast<int>(::ItemCount(static_cast<uint16_t>(id)));
}
int EmServiceStandIn::ItemAmmoTotal(int id) {
  return id < 0 || id > 0xFFFF ? 0 : static_cast<int>(ItemCountAmmoFor(static_cast<uint16_t>(id)));
}
bool EmServiceStandIn::ItemDropFixed(int, uint8_t, int*, int*) { return false; }
int EmServiceStandIn::SsRequest(uint32_t flags, int mode) { return ::SsRequest(flags, mode); }
int EmServiceStandIn::WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags,
                               float reach) {
  return ::WepShoot(shooter, from, to, kind, flags, reach);
}

void EmServiceStandIn::PlClearExtRoutine() { ::PlClearExtRoutine(); }
void EmServiceStandIn::PartnerClearExtRoutine() { ::PartnerClearExtRoutine(); }
void EmServiceStandIn::PlShowWeapon(int mode, int force) { ::PlShowWeapon(mode, force); }
void EmServiceStandIn::PlKillOwnEffects() { ::PlKillOwnEffects(); }
uint32_t EmServiceStandIn::PlPlayVoice(int n) { return ::PlPlayVoice(n); }
bool EmServiceStandIn::PlCanUseWeaponAction() { return ::PlCanUseWeaponAction(); }
void EmServiceStandIn::PlSetHands(int, int) {}
void EmServiceStandIn::PlHeadVariantSecond(int) {}
ModelObject* EmServiceStandIn::ObjCreateBodyPart(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, const Vec4*,
                                                 float, float, int, int) {
  return nullptr;
}
void EmServiceStandIn::ObjBodyPartSetParams(ModelObject*, uint8_t, int) {}
int EmServiceStandIn::WepHitArea(const Vec4* point, int kind, float reach, int max) {
  return ::WepHitArea(point, kind, reach, max);
}

void PlSetHands(int r, int l) { EmServiceStandInGet().PlSetHands(r, l); }
void PlHeadVariantSecond(int n) { EmServiceStandInGet().PlHeadVariantSecond(n); }
ModelObject* ObjCreateBodyPart(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r, const Vec4* v,
                               float p0, float p1, int p2, int p3) {
  return EmServiceStandInGet().ObjCreateBodyPart(m, t, p, r, v, p0, p1, p2, p3);
}
void ObjBodyPartSetParams(ModelObject* part, uint8_t f, int p3) { EmServiceStandInGet().ObjBodyPartSetParams(part, f, p3); }

bool PlHasDamageCutItem() { return EmServiceStandInGet().PlHasDamageCutItem(); }
ModelObject* ObjCreateDoorBar(const EmBlock& m, const EmBlock& t, const Vec4* o, const Vec4* r) {
  return EmServiceStandInGet().ObjCreateDoorBar(m, t, o, r);
}
void ObjSetFollow(ModelObject* o, ModelObject* u, int p, int f) { EmServiceStandInGet().ObjSetFollow(o, u, p, f); }
ModelObject* ObjCreateEnemyProp(const EmBlock& m, const EmBlock& t, ModelObject* o, const Vec4* p, const Vec4* r) {
  return EmServiceStandInGet().ObjCreateEnemyProp(m, t, o, p, r);
}
void ObjEnemyPropSetMotions(ModelObject* p, const MotionData* const m[OBJ_ENEMY_PROP_MOTIONS]) {
  EmServiceStandInGet().ObjEnemyPropSetMotions(p, m);
}
ModelObject* ObjCreateSwing(const EmBlock& m, const EmBlock& t, ModelObject* o) {
  return EmServiceStandInGet().ObjCreateSwing(m, t, o);
}
void ObjSwingSetMotion(ModelObject* o, ObjSwingChain* c, int j, const Vec4* off, int h) {
  EmServiceStandInGet().ObjSwingSetMotion(o, c, j, off, h);
}
ModelObject* ObjTakesDrop(uint8_t k, const Vec4* p, Vec4* r, int* s) { return EmServiceStandInGet().ObjTakesDrop(k, p, r, s); }
void Em60Attach(ModelObject* o, ModelObject* h, int j) { EmServiceStandInGet().Em60Attach(o, h, j); }
void EmHeldObjectRemove(ModelObject* o) { EmServiceStandInGet().EmHeldObjectRemove(o); }
void EmHeldObjectEffect(ModelObject* o, int b, int n) { EmServiceStandInGet().EmHeldObjectEffect(o, b, n); }
void EmHeldObjectSetStateEffect(ModelObject* o, int b, int n) { EmServiceStandInGet().EmHeldObjectSetStateEffect(o, b, n); }
MountedGun* MountedGunCreate(int kind) { return EmServiceStandInGet().MountedGunCreate(kind); }
bool ItemTakenTest(int g, int r) { return EmServiceStandInGet().ItemTakenTest(g, r); }
void ItemTakenSet(int g, int r) { EmServiceStandInGet().ItemTakenSet(g, r); }
void CarriedItemRegister(ModelObject* u, const Vec4* p, int i, int c, int k) {
  EmServiceStandInGet().CarriedItemRegister(u, p, i, c, k);
}
void CarriedItemRelease(ModelObject* u) { EmServiceStandInGet().CarriedItemRelease(u); }
int ItemCount(int id) { return EmServiceStandInGet().ItemCount(id); }
int ItemAmmoTotal(int id) { return EmServiceStandInGet().ItemAmmoTotal(id); }
bool ItemDropFixed(int id, uint8_t k, int* i, int* c) { return EmServiceStandInGet().ItemDropFixed(id, k, i, c); }

// The rooms where the common enemies wear their start effect (the room objects' rule).
bool RoomEnemyEffectOn(uint16_t room) {
  return (room >= 0x10C && room <= 0x11E && room != 0x119) || (room >= 0x300 && room <= 0x4FF) ||
         (room >= 0x508 && room <= 0x50B) || room >= 0x511;
}

// ---- The common family's shared routines (prog/enemy/pending.h) ------------------------------------
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pending.h"
#include "prog/world/motion/motion.h"

namespace {
void Routine(EnemyBase* u, uint8_t main, uint8_t sub) {
  u->routine[0] = main, u->routine[1] = sub, u->routine[2] = u->routine[3] = 0;
}
void StartMotion(EmCommon* u, const EmMotionSlot& m, uint32_t blend) {
  if (m.bound) MotSet(u, &u->motion, &m.data, m.keyed ? &m.keys : nullptr, blend, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
}
}  // namespace

int EmComputeHitDamage(EmCommon* u) {
  const EmHitRecord& hit = u->hitRecord;
  if (hit.kind >= EM_DAMAGE_KINDS) return 100;
  int near = 1;
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == hit.source) near = s->lastDistance[0] < 36000000.0f ? 1 : 0;
  return EmGetDamage(u, hit.kind, near);
}

void EmCommonTakeHit(EmCommon* u) {
  EmHitRecord& hit = u->hitRecord;
  if (!(hit.state & EM_HIT_PENDING)) return;
  const int damage = EmComputeHitDamage(u);
  EmHitSetTimer(&hit, 0, EM_HIT_POST_TIMER);
  if (u->hp <= 0 || (u->aiFlags & EM_AI_INACTIVE)) return;
  EmApplyDamageEx(u, damage, 0, 0);
  u->staggerReserve = static_cast<int16_t>(u->staggerReserve > damage ? u->staggerReserve - damage : 0);
  u->recentHitTimer = 300;
  if (u->hp <= 0) Routine(u, EM_ROUTINE_DYING, 0);
}

void EmCommonUpdateTarget(EmCommon* u) {
  if (const ModelObject* partner = g_PartnerUnit) {
    const float dx = partner->position.x - u->position.x, dz = partner->position.z - u->position.z;
    u->partnerFlatDist2 = dx * dx + dz * dz;
  } else {
    u->partnerFlatDist2 = EM_FAR_DISTANCE2;
  }
  if (const ModelObject* player = g_PlayerUnit) u->moveTarget = player->position;
}

void EmHeadlessSwingStep(EmCommon*) {}
void EmMovingPartStep(EmCommon*) {}
void EmHeldKind8PartStep(EmCommon*) {}
void EmMotionEventStep(EmCommon*) {}
void EmSpinSoundStep(EmCommon*) {}
void EmChainWorkInit(EmCommon*) {}
void EmCreateBodyProp(EmCommon* u) {
  if (u->hp > 0) u->placeFlags = (u->placeFlags & ~EM_PLACE_REVIVABLE) | 0x20u;
}
void EmChooseHeldObject(EmCommon*) {}
// The family's idle and walk choosers, else motion word 0 or 1 of the variant.
void EmStartStandMotion(EmCommon* u, uint32_t blend) {
  if (!EmCommonSetIdleMotion(u, blend)) StartMotion(u, u->motions[0], blend);
}
void EmStartWalkMotion(EmCommon* u, uint32_t blend) {
  if (!EmCommonSetWalkMotion(u, blend)) StartMotion(u, u->motions[1], blend);
}

void EmMoveStandStill(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp <= 0) {
    Routine(u, EM_ROUTINE_DYING, 0);
    return;
  }
  MotUpdate(u);
  EmSetHandPose(u, EM_HAND_OPEN);
}

void EmDamageReturn(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  Routine(u, u->hp > 0 ? EM_ROUTINE_NORMAL : EM_ROUTINE_DYING, 0);
}

void EmDieCorpse(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  u->aiFlags |= EM_AI_LYING | EM_AI_DAMAGE_POSE;
  if (u->routine[2] == 0) {
    if (!u->deadFlag) {
      u->deadFlag = 1;
      EmRecordKill(u);
      EmCountKill();
    }
    EmDropItem(u);
    EmFlagClear(u, EM_STATE_AWAKE);
    u->routine[2] = 1;
  }
  MotUpdate(u);
}

// The move table's checks of later issues, the strength factor and the held object's operations.
void EmCommonCheckPath(EnemyBase*) {}
void EmCommonCheckPathB(EnemyBase*) {}
void EmCommonCheckWander(EnemyBase*) {}
void EmCommonCheckWanderB(EnemyBase*) {}
void EmCommonCheckGoal(EnemyBase*) {}
void EmCommonCheckTurn(EnemyBase*) {}
void EmCommonCheckWanderC(EnemyBase*) {}
void EmCommonCheckSweep(EnemyBase*) {}
void EmCommonCheckHoldFront(EnemyBase*) {}
void EmCommonCheckHoldSide(EnemyBase*) {}
void EmCommonCheckSeize(EnemyBase*) {}
void EmCommonCheckSeizeB(EnemyBase*) {}
float EmCommonStrengthFactor(const EmCommon*) { return 1.0f; }
void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int part, const Vec4* offset, const Vec4*) {
  if (!object || !holder) return;
  Vec4 at = holder->position;
  if (ModelPart* p = ModelGetJoint(holder, part)) MtxApplyPoint(&p->world, offset, &at);
  object->position = Vec4{at.x, at.y, at.z, 1.0f};
}
void EmHeldObjectSetHitSound(ModelObject*, int, int, int) {}
void EmHeldObjectSetSoundA(ModelObject*, int, int, int) {}
void EmHeldObjectSetSoundB(ModelObject*, int, int, int) {}
void EmHeldObjectSetSoundC(ModelObject*, int, int, int, int) {}
void EmHeldObjectSetHitEffect(ModelObject*, int, int) {}
void EmHeldObjectSetEffectB(ModelObject*, int, int) {}
void EmHeldObjectSetEffectC(ModelObject*, int, int) {}
void EmHeldObjectThrow(ModelObject*, ModelObject*, const Vec4*, float) {}
uint32_t EmiPointCount() { return 0; }
bool EmiPointAt(uint32_t, EmiPointView*) { return false; }
bool EmHeadPropReady(ModelObject*) { return true; }
bool EmMountReady(EnemyBase*) { return true; }
bool PlWeaponRoundsLoaded() { return true; }
