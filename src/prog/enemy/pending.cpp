// Least bodies of the enemy framework, until it is built.
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"

#include "prog/runtime/memory/work.h"

#include "prog/enemy/pool/enemy_pool.h"

// The attachment records of the player and the enemies (least: nothing is attached).
#include "prog/enemy/pending.h"
#include "prog/enemy/services/em_services.h"
#include <initializer_list>
EnemyBase* EmAttachedUnit(const EnemyBase*) { return nullptr; }

// The scenario engine's calls of the characters: the random drop table is the family's chooser
// (mode 1 never suppressed, money the fallback), a placement record of 32 bytes is a scripted entry;
// no breakable prop yet.
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/scenario/pending.h"
#include <cstring>
bool SceRandomDrop(int group, int mode, int* item, int* count) {
  if (group < 0 || group > 0xFF) return false;
  return EmChooseDrop(static_cast<uint8_t>(group), item, count, mode ? uint32_t{EM_CHOOSE_ALWAYS} : 0u) != 0;
}
ModelObject* ScePlaceCharacter(const uint8_t entry[32]) {
  if (!entry) return nullptr;
  uint8_t copy[EM_SET_ENTRY_SIZE];
  std::memcpy(copy, entry, sizeof copy);
  return EmSpawnFromEntry(copy);
}
int SceBreakPropState(const ModelObject*) { return 0; }

// The lake creature's body and the ally's supply scores wait for their owners.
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
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/unit_refs.h"

namespace {
enum : int { kItemDamageCut = 254 };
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
// Player kind 0, system flag 26 (the word's bit 0x20) clear, item 254 in the inventory.
bool EmServiceStandIn::PlHasDamageCutItem() {
  return g_SystemWork->game.playerKind == 0 && !SysFlagTest(EM_SYS_FLAG_FULL_BLOW) && ItemCount(kItemDamageCut) > 0;
}
uint32_t EmServiceStandIn::PlWeaponMode() { return ::PlWeaponMode(); }
// The room objects' calls: forwarded to the room objects' own functions.
ModelObject* EmServiceStandIn::ObjCreateDoorBar(const EmBlock& m, const EmBlock& t, const Vec4* o, const Vec4* r) {
  return ::ObjCreateDoorBar(m, t, o, r);
}
void EmServiceStandIn::ObjSetFollow(ModelObject* o, ModelObject* u, int p, int f) { ::ObjSetFollow(o, u, p, f); }
ModelObject* EmServiceStandIn::ObjCreateEnemyProp(const EmBlock& m, const EmBlock& t, EnemyBase* owner,
                                                  ModelObject* holder, int part, int variant, int choice,
                                                  const Vec4* p, const Vec4* r) {
  return ::ObjCreateEnemyProp(m, t, owner, holder, part, variant, choice, p, r);
}
void EmServiceStandIn::ObjEnemyPropSetMotions(ModelObject* p, const MotionData* const m[OBJ_ENEMY_PROP_MOTIONS]) {
  ::ObjEnemyPropSetMotions(p, m);
}
bool EmServiceStandIn::ObjEnemyPropFlagA(ModelObject* p) { return ::ObjEnemyPropFlagA(p); }
void EmServiceStandIn::ObjEnemyPropSetState(ModelObject* p, int a) { ::ObjEnemyPropSetState(p, a); }
// The room objects' own (prog/object/props/obj_swing.cpp, prog/object/rides).
ModelObject* EmServiceStandIn::ObjCreateSwing(const EmBlock& m, const EmBlock& t, ModelObject* owner) {
  return ::ObjCreateSwing(m, t, owner ? &owner->position : nullptr, owner ? &owner->rotation : nullptr);
}
void EmServiceStandIn::ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset,
                                         int hold) {
  ObjSwingSetChainRecord(object, chain);
  ObjSwingAttach(object, chain ? chain->owner : nullptr, joint, offset, hold);
}
ModelObject* EmServiceStandIn::ObjTakesDrop(uint8_t kind, const Vec4* p, Vec4* rest, int* slot) {
  return ::ObjTakesDrop(kind, p, rest, slot);
}
void EmServiceStandIn::Em60Attach(ModelObject*, ModelObject*, int) {}
// The object enemies' calls: forwarded to their own functions (prog/objem).
void EmServiceStandIn::EmHeldObjectRemove(ModelObject* o) { ::EmHeldObjectRemove(o); }
void EmServiceStandIn::EmHeldObjectEffect(ModelObject* o, int b, int n) { ::EmHeldObjectEffect(o, b, n); }
void EmServiceStandIn::EmHeldObjectSetStateEffect(ModelObject* o, int b, int n) { ::EmHeldObjectSetStateEffect(o, b, n); }
int EmServiceStandIn::EmDoorGetState(EnemyBase* d) { return ::EmDoorGetState(d); }
void EmServiceStandIn::EmDoorGetFrame(EnemyBase* d, Vec4* p, float* y, float* w) { ::EmDoorGetFrame(d, p, y, w); }
void EmServiceStandIn::EmDoorOpenFrom(EnemyBase* d, const Vec4* f) { ::EmDoorOpenFrom(d, f, 0, 0, 0); }
void EmServiceStandIn::EmDoorStrike(EnemyBase* d, const Vec4* f) { ::EmDoorStrike(d, EM_DOOR_STRIKE_BLOW, f, 0); }
void EmServiceStandIn::EmDoorBreak(EnemyBase* d, const Vec4* f) { ::EmDoorBreak(d, f); }
void EmServiceStandIn::EmTopplerPushFrom(EnemyBase* p, const Vec4* f) { ::EmTopplerPushFrom(p, f); }
void EmServiceStandIn::EmTopplerShake(EnemyBase* p) { ::EmTopplerShake(p); }
bool EmServiceStandIn::EmPointClearOfTopplers(const Vec4* p) { return ::EmPointClearOfTopplers(p); }
ModelObject* EmServiceStandIn::EmHeldObjectCreate(const EmBlock& m, const EmBlock& c, const Vec4* o, const Vec4* r,
                                                  int f, int k) {
  return ::EmHeldObjectCreate(m, c, o, r, f, k);
}
void EmServiceStandIn::EmHeldObjectAttach(ModelObject* o, ModelObject* h, int j, int f) { ::EmHeldObjectAttach(o, h, j, f); }
void EmServiceStandIn::EmHeldObjectShow(ModelObject* o, int s) { ::EmHeldObjectShow(o, s); }
void EmServiceStandIn::EmHeldObjectLaunch(ModelObject* o, const Vec4* v, int f) { ::EmHeldObjectLaunch(o, v, f); }
void EmServiceStandIn::EmHeldObjectChain(ModelObject* o, ModelObject* a, float l, float s, int w) {
  ::EmHeldObjectChain(o, a, l, s, w);
}
void EmServiceStandIn::EmHeldObjectSetFlags(ModelObject* o, uint32_t f) { ::EmHeldObjectSetFlags(o, f); }
void EmServiceStandIn::EmHeldObjectEffectLoop(ModelObject* o, int b, int n) { ::EmHeldObjectEffectLoop(o, b, n); }
void EmServiceStandIn::EmHeldObjectSoundRecord(ModelObject* o, int c, int n, ModelObject* w, int p) {
  ::EmHeldObjectSoundRecord(o, c, n, w, p);
}
MountedGun* EmServiceStandIn::MountedGunCreate(int) { return nullptr; }
// The Em60 object's flight, the held object's throws, the cabin, the kind-20 turret and the lever chain
// wait for their classes: nothing moves, no cabin moves, no turret is spent or wrecked.
void EmServiceStandIn::EmHeldObjectLob(ModelObject*, const Vec4*, int, float) {}
void EmServiceStandIn::EmHeldObjectLaunchStraight(ModelObject*, const Vec4*, int) {}
void EmServiceStandIn::EmHeldObjectShootFrom(ModelObject*, EnemyBase*, const Vec4*, int) {}
// The hanging cabin's own (prog/object/rides/obj_hanging_cabin.cpp).
ModelObject* EmServiceStandIn::ObjCabinFindMoving() { return ::ObjCabinFindMoving(); }
float EmServiceStandIn::ObjCabinMotionFrame(ModelObject* c) { return ::ObjCabinMotionFrame(c); }
void EmServiceStandIn::ObjCabinShake(ModelObject* c) { ::ObjCabinShake(c); }
void EmServiceStandIn::ObjCabinShakeFall(ModelObject* c) { ::ObjCabinShakeFall(c); }
void EmServiceStandIn::ObjCabinFallMotion(ModelObject* c) { ::ObjCabinFallMotion(c); }
void EmServiceStandIn::ObjKind20SetFlag(ModelObject*) {}
void EmServiceStandIn::ObjKind20ClearFlag(ModelObject*) {}
bool EmServiceStandIn::ObjKind20IsSpent(ModelObject*) { return false; }
void EmServiceStandIn::ObjKind20Reload(ModelObject*) {}
bool EmServiceStandIn::ObjKind20IsWrecked(ModelObject*) { return false; }
void EmServiceStandIn::EmLeverReleaseChain(ModelObject*) {}
void EmServiceStandIn::EmHeldObjectSetTrail(ModelObject*, int, int, int, const Vec4&, int) {}
void EmServiceStandIn::EmLeverResetChain(ModelObject*) {}
void EmServiceStandIn::EmVaultPanelStrike(EnemyBase* p) { ::EmVaultPanelBang(p); }
int EmServiceStandIn::ObjDeviceGetState(ModelObject*) { return 0; }
int EmServiceStandIn::ObjDeviceGetVariant(ModelObject*) { return 0; }
int EmServiceStandIn::ObjDeviceGetSteps(ModelObject*) { return 0; }
void EmServiceStandIn::ObjDevicePlay(ModelObject*, int) {}
void EmHeldObjectLob(ModelObject* o, const Vec4* v, int r, float g) { EmServiceStandInGet().EmHeldObjectLob(o, v, r, g); }
void EmHeldObjectLaunchStraight(ModelObject* o, const Vec4* v, int r) {
  EmServiceStandInGet().EmHeldObjectLaunchStraight(o, v, r);
}
void EmHeldObjectShootFrom(ModelObject* o, EnemyBase* owner, const Vec4* v, int r) {
  EmServiceStandInGet().EmHeldObjectShootFrom(o, owner, v, r);
}
void ObjKind20SetFlag(ModelObject* t) { EmServiceStandInGet().ObjKind20SetFlag(t); }
void ObjKind20ClearFlag(ModelObject* t) { EmServiceStandInGet().ObjKind20ClearFlag(t); }
bool ObjKind20IsSpent(ModelObject* t) { return EmServiceStandInGet().ObjKind20IsSpent(t); }
void ObjKind20Reload(ModelObject* t) { EmServiceStandInGet().ObjKind20Reload(t); }
bool ObjKind20IsWrecked(ModelObject* t) { return EmServiceStandInGet().ObjKind20IsWrecked(t); }
void EmLeverReleaseChain(ModelObject* u) { EmServiceStandInGet().EmLeverReleaseChain(u); }
void EmServiceStandIn::AreaDropItem(const Vec4* p, int i, int c, int k, int v, ModelObject* a, int s) {
  ::AreaDropItem(p, i, c, k, v, a, s);
}
// The item areas' taken flags (and the second flag, set with them).
bool EmServiceStandIn::ItemTakenTest(int g, int r) { return AreaItemTestTaken(g, r) != 0; }
void EmServiceStandIn::ItemTakenSet(int g, int r) {
  AreaItemMarkTaken(g, r);
  AreaItemMarkFlag2(g, r);
}
void EmServiceStandIn::CarriedItemRegister(ModelObject*, const Vec4*, int, int, int) {}
void EmServiceStandIn::CarriedItemRelease(ModelObject*) {}
// The inventory's own counts.
int EmServiceStandIn::ItemCount(int id) {
  return id < 0 || id > 0xFFFF ? 0 : static_cast<int>(::ItemCount(static_cast<uint16_t>(id)));
}
int EmServiceStandIn::ItemAmmoTotal(int id) {
  return id < 0 || id > 0xFFFF ? 0 : static_cast<int>(ItemCountAmmoFor(static_cast<uint16_t>(id)));
}
// The item areas' pseudo ids 4099 to 4101 (by the current player kind).
bool EmServiceStandIn::ItemDropFixed(int id, uint8_t kind, int* item, int* count) {
  if (id < EM_DROP_FIXED_FIRST || id > EM_DROP_FIXED_LAST || kind != g_SystemWork->game.playerKind) return false;
  return AreaItemResolveId(id, item, count, nullptr, nullptr) != 0;
}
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
int EmServiceStandIn::WepHitArea(const Vec4* point, int kind, float reach, int max) {
  return ::WepHitArea(point, kind, reach, max);
}

void PlSetHands(int r, int l) { EmServiceStandInGet().PlSetHands(r, l); }
void PlHeadVariantSecond(int n) { EmServiceStandInGet().PlHeadVariantSecond(n); }

// Units 0x25 and 0x3B, room objects and areas wait for their classes: no body part is made, no unit
// of 0x25 is free, and no ladder, railing or kind-53 object answers.
bool EmServiceStandIn::Em25IsFree(EnemyBase*) { return false; }
bool EmServiceStandIn::Em25IsIdle(EnemyBase*) { return false; }
void EmServiceStandIn::Em25Attach(EnemyBase*, EnemyBase*, int) {}
void EmServiceStandIn::Em25ThrowOff(EnemyBase*, int) {}
void EmServiceStandIn::Em25Reset(EnemyBase*) {}
void EmServiceStandIn::Em3BLink(EnemyBase*, EnemyBase*) {}
bool EmServiceStandIn::ObjLadderUsable(ModelObject*, int) { return false; }
void EmServiceStandIn::ObjLadderReserve(ModelObject*, int, EnemyBase*) {}
void EmServiceStandIn::ObjLadderRelease(ModelObject*) {}
bool EmServiceStandIn::ObjRailingTest(ModelObject*, const Vec4*) { return false; }
bool EmServiceStandIn::ObjKind53Ready(ModelObject*) { return false; }
ModelObject* EmServiceStandIn::ObjCreateBodyPart(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, const Vec4*,
                                                 const float*) {
  return nullptr;
}
void EmServiceStandIn::ObjBodyPartSetParams(ModelObject*, int, int) {}
// The shot's place the weapons record in the system work (none before the first shot).
bool EmServiceStandIn::WepLastShotPoint(Vec4* out) {
  const float* p = g_SystemWork->lastShotPoint;
  if (p[3] != 1.0f) return false;
  *out = Vec4{p[0], p[1], p[2], 1.0f};
  return true;
}

bool Em25IsFree(EnemyBase* u) { return EmServiceStandInGet().Em25IsFree(u); }
bool Em25IsIdle(EnemyBase* u) { return EmServiceStandInGet().Em25IsIdle(u); }
void Em25Attach(EnemyBase* u, EnemyBase* h, int j) { EmServiceStandInGet().Em25Attach(u, h, j); }
void Em25ThrowOff(EnemyBase* u, int f) { EmServiceStandInGet().Em25ThrowOff(u, f); }
void Em25Reset(EnemyBase* u) { EmServiceStandInGet().Em25Reset(u); }
void Em3BLink(EnemyBase* u, EnemyBase* h) { EmServiceStandInGet().Em3BLink(u, h); }
bool ObjLadderUsable(ModelObject* l, int t) { return EmServiceStandInGet().ObjLadderUsable(l, t); }
void ObjLadderReserve(ModelObject* l, int t, EnemyBase* u) { EmServiceStandInGet().ObjLadderReserve(l, t, u); }
void ObjLadderRelease(ModelObject* l) { EmServiceStandInGet().ObjLadderRelease(l); }
bool ObjRailingTest(ModelObject* r, const Vec4* p) { return EmServiceStandInGet().ObjRailingTest(r, p); }
bool ObjKind53Ready(ModelObject* o) { return EmServiceStandInGet().ObjKind53Ready(o); }
ModelObject* ObjCreateBodyPart(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r, const Vec4* v,
                               const float q[4]) {
  return EmServiceStandInGet().ObjCreateBodyPart(m, t, p, r, v, q);
}
void ObjBodyPartSetParams(ModelObject* p, int f, int q) { EmServiceStandInGet().ObjBodyPartSetParams(p, f, q); }
bool WepLastShotPoint(Vec4* o) { return EmServiceStandInGet().WepLastShotPoint(o); }
// The mash counter and the scatter are the player's and the room objects' own; the guard object's
// scatter waits for the object enemies.
void EmServiceStandIn::PlMashReset() { ::PlMashReset(); }
void EmServiceStandIn::PlMashCount() { ::PlMashCount(); }
int32_t EmServiceStandIn::PlMashGet() { return ::PlMashGet(); }
void EmServiceStandIn::ObjScatter(ModelObject* p, const Vec4* v, int m) { ::ObjScatter(p, v, m); }
void EmServiceStandIn::Em60Scatter(EnemyBase*, const Vec4*, float) {}
void Em60Scatter(EnemyBase* o, const Vec4* d, float s) { EmServiceStandInGet().Em60Scatter(o, d, s); }
// The carry's and the body link's calls: the prop's are the room objects' own and the room's effect
// reset the effects'; the id-0x25 unit's attacks and the screen fill wait for their owners.
void EmServiceStandIn::ObjEnemyPropRelease(ModelObject* p) { ::ObjEnemyPropRelease(p); }
bool EmServiceStandIn::ObjEnemyPropFlagB(ModelObject* p) { return ::ObjEnemyPropFlagB(p); }
void EmServiceStandIn::Em25NearAttack(EnemyBase*) {}
void EmServiceStandIn::Em25FarAttack(EnemyBase*) {}
bool EmServiceStandIn::Em25AttackHit(EnemyBase*) { return false; }
bool EmServiceStandIn::Em25PartnerNearer(EnemyBase*) { return false; }
void EmServiceStandIn::ScreenFillSet(uint8_t, uint8_t, uint8_t, uint8_t) {}
void EmServiceStandIn::EffKillAllRoom() { ::EffKillEverything(); }
void Em25NearAttack(EnemyBase* u) { EmServiceStandInGet().Em25NearAttack(u); }
void Em25FarAttack(EnemyBase* u) { EmServiceStandInGet().Em25FarAttack(u); }
bool Em25AttackHit(EnemyBase* u) { return EmServiceStandInGet().Em25AttackHit(u); }
bool Em25PartnerNearer(EnemyBase* u) { return EmServiceStandInGet().Em25PartnerNearer(u); }
void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { EmServiceStandInGet().ScreenFillSet(r, g, b, a); }
void EffKillAllRoom() { EmServiceStandInGet().EffKillAllRoom(); }

bool PlHasDamageCutItem() { return EmServiceStandInGet().PlHasDamageCutItem(); }
void ObjSwingSetMotion(ModelObject* o, ObjSwingChain* c, int j, const Vec4* off, int h) {
  EmServiceStandInGet().ObjSwingSetMotion(o, c, j, off, h);
}
void Em60Attach(ModelObject* o, ModelObject* h, int j) { EmServiceStandInGet().Em60Attach(o, h, j); }
MountedGun* MountedGunCreate(int kind) { return EmServiceStandInGet().MountedGunCreate(kind); }
bool ItemTakenTest(int g, int r) { return EmServiceStandInGet().ItemTakenTest(g, r); }
void ItemTakenSet(int g, int r) { EmServiceStandInGet().ItemTakenSet(g, r); }
void CarriedItemRegister(ModelObject* u, const Vec4* p, int i, int c, int k) {
  EmServiceStandInGet().CarriedItemRegister(u, p, i, c, k);
}
void CarriedItemRelease(ModelObject* u) { EmServiceStandInGet().CarriedItemRelease(u); }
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
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pending.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_attack.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/finish/em_finish.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/victims.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

#include <algorithm>
#include <cmath>

namespace {
// The least walk: a turn of at most pi/16 a frame and 40 (running 80) a frame ahead.
constexpr float kLeastTurn = 0.19634955f, kLeastWalk = 40.0f, kLeastRun = 80.0f;
constexpr int32_t kLeastStateFrames = 30;
void Routine(EnemyBase* u, uint8_t main, uint8_t sub) {
  u->routine[0] = main, u->routine[1] = sub, u->routine[2] = u->routine[3] = 0;
}
// The victim routine of a pairing sub-state not built yet, on the player.
struct Paired {
  uint8_t subState;
  EmRoutine routine;
};
constexpr Paired kPairings[] = {
    {EM_PAIR_HELD_A, PlRoutineHeldA},
    {EM_PAIR_HELD_FRONT, PlRoutineHeldFront},
    {EM_PAIR_SEVERED, PlRoutineSevered},
};
const Paired* PairedVictim(uint8_t sub) {
  for (const Paired& p : kPairings)
    if (p.subState == sub) return &p;
  return nullptr;
}
// The grab where the two stand: the victim turns to face the enemy, who keeps its distance.
void Catch(EmCommon* u, const Paired& p) {
  EnemyBase* victim = EmPlayer();
  if (!victim) return;
  const float dx = victim->position.x - u->position.x, dz = victim->position.z - u->position.z;
  EmCatchPlayer(u, 0.0f, 0, 0.0f, 0.0f, std::sqrt(dx * dx + dz * dz), p.routine);
}
void StartMotion(EmCommon* u, const EmMotionSlot& m, uint32_t blend) {
  if (m.bound) MotSet(u, &u->motion, &m.data, m.keyed ? &m.keys : nullptr, blend, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
}
}  // namespace

// The family's idle and walk choosers, else motion word 0 or 1 of the variant.
void EmStartStandMotion(EmCommon* u, uint32_t blend) {
  if (!EmCommonSetIdleMotion(u, blend)) StartMotion(u, u->motions[0], blend);
}
void EmStartWalkMotion(EmCommon* u, uint32_t blend) {
  if (!EmCommonSetWalkMotion(u, blend)) StartMotion(u, u->motions[1], blend);
}

int EmTryCoverPoint(EmCommon*) { return 0; }
int EmTryLookoutStart(EmCommon*, int) { return 0; }
void EmMoveStandStill(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp <= 0) {
    Routine(u, EM_ROUTINE_DYING, 0);
    return;
  }
  MotUpdate(u);
  EmSetHandPose(u, EM_HAND_OPEN);
  if (u->variant == 6) {
    EmCommonCheckMerchant(u);
    return;
  }
  // Waiting: the alert test. Walking (16, 17): toward the move target, trying the attacks. Any other
  // state ends after 30 frames in the idle chooser (turning, 21, toward the move target meanwhile).
  const uint8_t sub = u->routine[1];
  if (sub <= 1 && !(u->aiFlags & EM_AI_HUNTING)) {
    EmCommonCheckAlert(u, 0);
    return;
  }
  const bool reach = sub == EM_MOVE_REACH || sub == EM_MOVE_CHARGE;
  if (sub == EM_MOVE_TURN || reach)
    u->rotation.y = MathWrapAngle(u->rotation.y + std::clamp(u->yawToTarget[0], -kLeastTurn, kLeastTurn));
  if (reach) {
    // The reach and the charge step on toward the move target.
    const Vec4 step{0.0f, 0.0f, kLeastWalk, 0.0f};
    ModelMoveLocal(u, &step);
  }
  if (sub == EM_MOVE_HUNT || sub == EM_MOVE_CLOSE_IN) {
    u->rotation.y = MathWrapAngle(u->rotation.y + std::clamp(u->yawToTarget[0], -kLeastTurn, kLeastTurn));
    const Vec4 step{0.0f, 0.0f, sub == EM_MOVE_CLOSE_IN ? kLeastRun : kLeastWalk, 0.0f};
    ModelMoveLocal(u, &step);
    if (EmCommonDecideAttack(0, u)) return;
    EmCommonTaunt(u);
    return;
  }
  const Paired* pairing = PairedVictim(sub);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 10);  // stands in place (a walk playing on would carry it off)
    u->stateTimer = kLeastStateFrames;
    u->routine[2] = 1;
    if (pairing) Catch(u, *pairing);
  }
  if (pairing) {
    // The hold: both move together; its victim lets go when the enemy leaves it.
    EmMoveWithLinked(u, 0.2f, 0.3f);
    if (--u->stateTimer > 0) return;
    u->linkedUnit.Clear();
    EmCommonDecideIdle(u);
    return;
  }
  if (--u->stateTimer <= 0) EmCommonDecideIdle(u);
}

// The ready queries and the rounds wait for their owners; a room script asks a common member whether it
// hunts (its slot 11).
bool EmHeadPropReady(ModelObject*) { return true; }
bool EmMountReady(EnemyBase*) { return true; }
bool PlWeaponRoundsLoaded() { return true; }
int EmCommonIsAlert(EnemyBase* u) {
  return u && u->unitClass == EM_UNIT_CLASS_COMMON && u->ScriptHoldTest(0, 0) ? 1 : 0;
}
void EmCommonSetScriptMotion(EnemyBase*, const uint8_t*, uint32_t, int, int, int) {}
