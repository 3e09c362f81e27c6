// What the enemy framework calls of the player, objects, items and weapons: the installed stand-in (tests
// replace it) and its operations that forward to their built owners. Those whose owners are not built
// yet have their least bodies in prog/enemy/pending.cpp.
#include "prog/enemy/services/em_services.h"

#include "prog/enemy/common/gun/em_mounted_gun.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/services/em_object_port.h"
#include "prog/enemy/services/em_player_port.h"
#include "prog/enemy/pending.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/screen_fill.h"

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
// The hanging cabin's own (prog/object/rides/obj_hanging_cabin.cpp).
ModelObject* EmServiceStandIn::ObjCabinFindMoving() { return ::ObjCabinFindMoving(); }
float EmServiceStandIn::ObjCabinMotionFrame(ModelObject* c) { return ::ObjCabinMotionFrame(c); }
void EmServiceStandIn::ObjCabinShake(ModelObject* c) { ::ObjCabinShake(c); }
void EmServiceStandIn::ObjCabinShakeFall(ModelObject* c) { ::ObjCabinShakeFall(c); }
void EmServiceStandIn::ObjCabinFallMotion(ModelObject* c) { ::ObjCabinFallMotion(c); }
void EmServiceStandIn::EmVaultPanelStrike(EnemyBase* p) { ::EmVaultPanelBang(p); }
void EmServiceStandIn::AreaDropItem(const Vec4* p, int i, int c, int k, int v, ModelObject* a, int s) {
  ::AreaDropItem(p, i, c, k, v, a, s);
}
// The carried item's unit-drop pair (no record given: taken for a persistent item).
void EmServiceStandIn::CarriedItemRegister(ModelObject* u, const Vec4* p, int i, int c, int k) {
  AreaItemDropRecord(u, p, i, c, k, -1);
}
void EmServiceStandIn::CarriedItemRelease(ModelObject* u) { AreaItemForget(u); }
void CarriedItemRegister(ModelObject* u, const Vec4* p, int i, int c, int k) {
  EmServiceStandInGet().CarriedItemRegister(u, p, i, c, k);
}
void CarriedItemRelease(ModelObject* u) { EmServiceStandInGet().CarriedItemRelease(u); }
// The item areas' taken flags (and the second flag, set with them).
bool EmServiceStandIn::ItemTakenTest(int g, int r) { return AreaItemTestTaken(g, r) != 0; }
void EmServiceStandIn::ItemTakenSet(int g, int r) {
  AreaItemMarkTaken(g, r);
  AreaItemMarkFlag2(g, r);
}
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
void EmServiceStandIn::PlSetHands(int r, int l) { EmPlayerPortGet().SetHands(r, l); }
void EmServiceStandIn::PlHeadVariantSecond(int n) { EmPlayerPortGet().HeadVariantSecond(n); }
void PlSetHands(int r, int l) { EmServiceStandInGet().PlSetHands(r, l); }
void PlHeadVariantSecond(int n) { EmServiceStandInGet().PlHeadVariantSecond(n); }
int EmServiceStandIn::WepHitArea(const Vec4* point, int kind, float reach, int max) {
  return ::WepHitArea(point, kind, reach, max);
}


// The room objects above the family answer through their port (em_object_port.h): the turret, the
// climbable device as the family's ladder, the vehicle deck as its railing, the moving cabin as the
// ready kind-53 object, the flying model as the body part.
void EmServiceStandIn::ObjKind20SetFlag(ModelObject* t) { EmObjectPortGet().TurretRequestFire(t); }
void EmServiceStandIn::ObjKind20ClearFlag(ModelObject* t) { EmObjectPortGet().TurretStop(t); }
bool EmServiceStandIn::ObjKind20IsSpent(ModelObject* t) { return EmObjectPortGet().TurretSpent(t); }
void EmServiceStandIn::ObjKind20Reload(ModelObject* t) { EmObjectPortGet().TurretReload(t); }
bool EmServiceStandIn::ObjKind20IsWrecked(ModelObject* t) { return EmObjectPortGet().TurretWrecked(t); }
int EmServiceStandIn::ObjDeviceGetState(ModelObject* d) { return EmObjectPortGet().DeviceState(d); }
int EmServiceStandIn::ObjDeviceGetVariant(ModelObject* d) { return EmObjectPortGet().DeviceSubKind(d); }
int EmServiceStandIn::ObjDeviceGetSteps(ModelObject* d) { return EmObjectPortGet().DeviceSteps(d); }
void EmServiceStandIn::ObjDevicePlay(ModelObject* d, int set) { EmObjectPortGet().DevicePlay(d, set); }
bool EmServiceStandIn::ObjLadderUsable(ModelObject* l, int t) { return EmObjectPortGet().DeviceUsable(l, t); }
void EmServiceStandIn::ObjLadderReserve(ModelObject* l, int t, EnemyBase* u) { EmObjectPortGet().DeviceReserve(l, t, u); }
void EmServiceStandIn::ObjLadderRelease(ModelObject* l) { EmObjectPortGet().DeviceRelease(l); }
bool EmServiceStandIn::ObjRailingTest(ModelObject* r, const Vec4* p) { return EmObjectPortGet().DeckHolds(r, p); }
bool EmServiceStandIn::ObjKind53Ready(ModelObject* o) { return EmObjectPortGet().CabinMoving(o); }
ModelObject* EmServiceStandIn::ObjCreateBodyPart(const EmBlock& m, const EmBlock& t, const Vec4* p, const Vec4* r,
                                                 const Vec4* v, const float q[4]) {
  return EmObjectPortGet().BodyPartCreate(m, t, p, r, v, q);
}
void EmServiceStandIn::ObjBodyPartSetParams(ModelObject* p, int f, int q) { EmObjectPortGet().BodyPartSetParams(p, f, q); }
void ObjKind20SetFlag(ModelObject* t) { EmServiceStandInGet().ObjKind20SetFlag(t); }
void ObjKind20ClearFlag(ModelObject* t) { EmServiceStandInGet().ObjKind20ClearFlag(t); }
bool ObjKind20IsSpent(ModelObject* t) { return EmServiceStandInGet().ObjKind20IsSpent(t); }
void ObjKind20Reload(ModelObject* t) { EmServiceStandInGet().ObjKind20Reload(t); }
bool ObjKind20IsWrecked(ModelObject* t) { return EmServiceStandInGet().ObjKind20IsWrecked(t); }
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
// The mounted gun of the room's set objects.
MountedGun* EmServiceStandIn::MountedGunCreate(int kind) { return EmMountedGunAssemble(kind); }
MountedGun* MountedGunCreate(int kind) { return EmServiceStandInGet().MountedGunCreate(kind); }
// The head prop's ready flag is the enemy prop's flag A.
bool EmHeadPropReady(ModelObject* prop) { return EmServiceStandInGet().ObjEnemyPropFlagA(prop); }

// The shot's place the weapons record in the system work (none before the first shot).
bool EmServiceStandIn::WepLastShotPoint(Vec4* out) {
  const float* p = g_SystemWork->lastShotPoint;
  if (p[3] != 1.0f) return false;
  *out = Vec4{p[0], p[1], p[2], 1.0f};
  return true;
}

bool WepLastShotPoint(Vec4* o) { return EmServiceStandInGet().WepLastShotPoint(o); }
// The mash counter and the scatter are the player's and the room objects' own; the guard object's
// scatter waits for the object enemies.
void EmServiceStandIn::PlMashReset() { ::PlMashReset(); }
void EmServiceStandIn::PlMashCount() { ::PlMashCount(); }
int32_t EmServiceStandIn::PlMashGet() { return ::PlMashGet(); }
void EmServiceStandIn::ObjScatter(ModelObject* p, const Vec4* v, int m) { ::ObjScatter(p, v, m); }
// The carry's and the body link's calls: the prop's are the room objects' own and the room's effect
// reset the effects', the screen fill the world's; the id-0x25 unit's attacks wait for their owners.
void EmServiceStandIn::ObjEnemyPropRelease(ModelObject* p) { ::ObjEnemyPropRelease(p); }
void EmServiceStandIn::ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { ::ScreenFillSet(r, g, b, a); }
bool EmServiceStandIn::ObjEnemyPropFlagB(ModelObject* p) { return ::ObjEnemyPropFlagB(p); }
void EmServiceStandIn::EffKillAllRoom() { ::EffKillEverything(); }
void EffKillAllRoom() { EmServiceStandInGet().EffKillAllRoom(); }

bool PlHasDamageCutItem() { return EmServiceStandInGet().PlHasDamageCutItem(); }
void ObjSwingSetMotion(ModelObject* o, ObjSwingChain* c, int j, const Vec4* off, int h) {
  EmServiceStandInGet().ObjSwingSetMotion(o, c, j, off, h);
}
bool ItemTakenTest(int g, int r) { return EmServiceStandInGet().ItemTakenTest(g, r); }
void ItemTakenSet(int g, int r) { EmServiceStandInGet().ItemTakenSet(g, r); }
int ItemAmmoTotal(int id) { return EmServiceStandInGet().ItemAmmoTotal(id); }
bool ItemDropFixed(int id, uint8_t k, int* i, int* c) { return EmServiceStandInGet().ItemDropFixed(id, k, i, c); }

// The rooms where the common enemies wear their start effect (the room objects' rule).
bool RoomEnemyEffectOn(uint16_t room) {
  return (room >= 0x10C && room <= 0x11E && room != 0x119) || (room >= 0x300 && room <= 0x4FF) ||
         (room >= 0x508 && room <= 0x50B) || room >= 0x511;
}
