// Least bodies of what the enemy framework calls before its owner is built; each group names the later
// work it waits for. The stand-in's operations (prog/enemy/services/em_services.h) forward to the
// installed stand-in, which tests replace.
#include "prog/enemy/pending.h"
#include "prog/enemy/services/em_services.h"
#include "prog/scenario/pending.h"

// ---- Waits for the enemy-type issues -------------------------------------------------------------

// The lake creature's body (type 0x2F): no body is touched.
int EmCreatureBodyTest(EnemyBase*, const Vec4*, float, Vec4*) { return 0; }

// Units 0x25 and 0x3B: no unit of 0x25 is free, and none attacks, hits or is nearer the partner.
bool EmServiceStandIn::Em25IsFree(EnemyBase*) { return false; }
bool EmServiceStandIn::Em25IsIdle(EnemyBase*) { return false; }
void EmServiceStandIn::Em25Attach(EnemyBase*, EnemyBase*, int) {}
void EmServiceStandIn::Em25ThrowOff(EnemyBase*, int) {}
void EmServiceStandIn::Em25Reset(EnemyBase*) {}
void EmServiceStandIn::Em3BLink(EnemyBase*, EnemyBase*) {}
void EmServiceStandIn::Em25NearAttack(EnemyBase*) {}
void EmServiceStandIn::Em25FarAttack(EnemyBase*) {}
bool EmServiceStandIn::Em25AttackHit(EnemyBase*) { return false; }
bool EmServiceStandIn::Em25PartnerNearer(EnemyBase*) { return false; }
bool Em25IsFree(EnemyBase* u) { return EmServiceStandInGet().Em25IsFree(u); }
bool Em25IsIdle(EnemyBase* u) { return EmServiceStandInGet().Em25IsIdle(u); }
void Em25Attach(EnemyBase* u, EnemyBase* h, int j) { EmServiceStandInGet().Em25Attach(u, h, j); }
void Em25ThrowOff(EnemyBase* u, int f) { EmServiceStandInGet().Em25ThrowOff(u, f); }
void Em25Reset(EnemyBase* u) { EmServiceStandInGet().Em25Reset(u); }
void Em3BLink(EnemyBase* u, EnemyBase* h) { EmServiceStandInGet().Em3BLink(u, h); }
void Em25NearAttack(EnemyBase* u) { EmServiceStandInGet().Em25NearAttack(u); }
void Em25FarAttack(EnemyBase* u) { EmServiceStandInGet().Em25FarAttack(u); }
bool Em25AttackHit(EnemyBase* u) { return EmServiceStandInGet().Em25AttackHit(u); }
bool Em25PartnerNearer(EnemyBase* u) { return EmServiceStandInGet().Em25PartnerNearer(u); }
// The mount's ready query (unit 0x25): ready.
bool EmMountReady(EnemyBase*) { return true; }

// ---- Waits for the object-enemy issue ------------------------------------------------------------

// The Em60 object (its attachment and scatter), the held object's flights and trail (its missile states)
// and the levers: nothing moves or is attached.
void EmServiceStandIn::Em60Attach(ModelObject*, ModelObject*, int) {}
void EmServiceStandIn::Em60Scatter(EnemyBase*, const Vec4*, float) {}
void EmServiceStandIn::EmHeldObjectLob(ModelObject*, const Vec4*, int, float) {}
void EmServiceStandIn::EmHeldObjectLaunchStraight(ModelObject*, const Vec4*, int) {}
void EmServiceStandIn::EmHeldObjectShootFrom(ModelObject*, EnemyBase*, const Vec4*, int) {}
void EmServiceStandIn::EmHeldObjectSetTrail(ModelObject*, int, int, int, const Vec4&, int) {}
void EmServiceStandIn::EmLeverReleaseChain(ModelObject*) {}
void EmServiceStandIn::EmLeverResetChain(ModelObject*) {}
void Em60Attach(ModelObject* o, ModelObject* h, int j) { EmServiceStandInGet().Em60Attach(o, h, j); }
void Em60Scatter(EnemyBase* o, const Vec4* d, float s) { EmServiceStandInGet().Em60Scatter(o, d, s); }
void EmHeldObjectLob(ModelObject* o, const Vec4* v, int r, float g) { EmServiceStandInGet().EmHeldObjectLob(o, v, r, g); }
void EmHeldObjectLaunchStraight(ModelObject* o, const Vec4* v, int r) {
  EmServiceStandInGet().EmHeldObjectLaunchStraight(o, v, r);
}
void EmHeldObjectShootFrom(ModelObject* o, EnemyBase* owner, const Vec4* v, int r) {
  EmServiceStandInGet().EmHeldObjectShootFrom(o, owner, v, r);
}
void EmLeverReleaseChain(ModelObject* u) { EmServiceStandInGet().EmLeverReleaseChain(u); }
// The head prop's ready flag (the kind-24 prop): ready.
bool EmHeadPropReady(ModelObject*) { return true; }
// The breakable prop's state: 0.
int SceBreakPropState(const ModelObject*) { return 0; }

// ---- Waits for the room-object issues ------------------------------------------------------------

// The mounted gun, the kind-20 turret, the ladder device, the ladders, the railing, the kind-53 object,
// the body parts, the carried-item display and the screen fill: none is made, none answers, nothing is
// shown.
MountedGun* EmServiceStandIn::MountedGunCreate(int) { return nullptr; }
void EmServiceStandIn::ObjKind20SetFlag(ModelObject*) {}
void EmServiceStandIn::ObjKind20ClearFlag(ModelObject*) {}
bool EmServiceStandIn::ObjKind20IsSpent(ModelObject*) { return false; }
void EmServiceStandIn::ObjKind20Reload(ModelObject*) {}
bool EmServiceStandIn::ObjKind20IsWrecked(ModelObject*) { return false; }
int EmServiceStandIn::ObjDeviceGetState(ModelObject*) { return 0; }
int EmServiceStandIn::ObjDeviceGetVariant(ModelObject*) { return 0; }
int EmServiceStandIn::ObjDeviceGetSteps(ModelObject*) { return 0; }
void EmServiceStandIn::ObjDevicePlay(ModelObject*, int) {}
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
void EmServiceStandIn::CarriedItemRegister(ModelObject*, const Vec4*, int, int, int) {}
void EmServiceStandIn::CarriedItemRelease(ModelObject*) {}
void EmServiceStandIn::ScreenFillSet(uint8_t, uint8_t, uint8_t, uint8_t) {}
MountedGun* MountedGunCreate(int kind) { return EmServiceStandInGet().MountedGunCreate(kind); }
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
void CarriedItemRegister(ModelObject* u, const Vec4* p, int i, int c, int k) {
  EmServiceStandInGet().CarriedItemRegister(u, p, i, c, k);
}
void CarriedItemRelease(ModelObject* u) { EmServiceStandInGet().CarriedItemRelease(u); }
void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { EmServiceStandInGet().ScreenFillSet(r, g, b, a); }
