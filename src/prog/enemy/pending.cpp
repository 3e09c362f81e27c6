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
// The breakable prop's state: 0.
int SceBreakPropState(const ModelObject*) { return 0; }
