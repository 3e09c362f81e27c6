/*
 * Lets room scripts drive and query enemy units through an ActorHandle by forwarding each request
 * to a method of the unit behind it. Requests that EnemyBase can answer go through Family, those
 * that need EmCommon go through the stricter Member, and a null from either turns the request into
 * no action or an answer of 0. No unit pointer is kept between calls, so the handle is resolved
 * again each time. The proximity search runs the other way, from a pool unit to a temporary
 * handle.
 */
#include "prog/enemy/actor/actor_family.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/script.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The live unit behind the handle when it is of the family (its id 0x18 is none here), else null.
EnemyBase* Family(const ActorHandle* handle) { return ActorIsCommonEnemy(handle) ? ActorGetEnemy(handle) : nullptr; }
// The same when it is of the family's own class, whose further slots the queries read.
EmCommon* Member(const ActorHandle* handle) {
  EnemyBase* u = Family(handle);
  // The class tag is compared before the static_cast, which makes no check of its own; a family
  // unit of another class gives null.
  return u && u->unitClass == EM_UNIT_CLASS_COMMON ? static_cast<EmCommon*>(u) : nullptr;
}

}  // namespace

int ActorEngage(const ActorHandle* handle) {
  EnemyBase* u = ActorGetEnemy(handle);
  if (!u) return 0;
  if (Family(handle)) {
    u->ScriptHoldSet();
    return 0;
  }
  return u->id == ACTOR_ID_QUERY_STATE ? u->ScriptHoldTest(nullptr, nullptr) : 0;
}

void ActorHold(const ActorHandle* handle) {
  if (EnemyBase* u = Family(handle)) u->ScriptHoldClear();
}

int ActorIsWaiting(const ActorHandle* handle) {
  EnemyBase* u = Family(handle);
  return u ? u->ScriptWaitTest() : 0;
}

int ActorChainCall(int value, const ActorHandle* handle) {
  // Liveness is tested apart from family: a live unit outside the family is not reset, yet still
  // answers 0 instead of value.
  if (!ActorGetEnemy(handle)) return value;
  if (EnemyBase* u = Family(handle)) u->ScriptReset();
  return 0;
}

int ActorIsEngaged(const ActorHandle* handle) {
  EnemyBase* u = Family(handle);
  return u ? u->ScriptHoldTest(nullptr, nullptr) : 0;
}

void ActorSetEventMotions(const ActorHandle* handle, const MotionData* first, const MotionData* second) {
  if (EmCommon* m = Member(handle)) m->SetScriptMotions(first, nullptr, second, nullptr);
}

void ActorSetSpecialMotion(const ActorHandle* handle, const MotionData* motion, const MotFrameTable* keys) {
  if (EmCommon* m = Member(handle)) m->SetSpecialMotion(motion, keys);
}

void ActorSetHangMotions(const ActorHandle* handle, const MotionData* hang, const MotionData* drop) {
  if (EmCommon* m = Member(handle)) m->PlayScriptPair(hang, drop);
}

int ActorIsLinked(const ActorHandle* handle) {
  const EmCommon* m = Member(handle);
  return m ? m->HasEm60() : 0;
}

int ActorIsAttached(const ActorHandle* handle) {
  const EmCommon* m = Member(handle);
  return m ? m->HasHeldObject() : 0;
}

int ActorIsInAction106(const ActorHandle* handle) {
  const EmCommon* m = Member(handle);
  return m ? m->IsScriptMoveDone() : 0;
}

bool ActorFamilyEngagedNear(const ModelObject* who, float range2) {
  if (!who) return false;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    // Skipping `who` matters when it is itself in the pool, as its distance of 0 would pass a
    // positive range.
    if (u == who || u->id < 0x10 || u->id > 0x20 || !EmFlagTest(u, 5) || u->hp <= 0 || !UnitIsLive(u)) continue;
    ActorHandle h;
    if (!ActorBindUnit(&h, u, 0) || ActorIsEngaged(&h) != 1) continue;
    const float dx = u->position.x - who->position.x, dy = u->position.y - who->position.y,
                dz = u->position.z - who->position.z;
    // Both sides are squared and the test is strict: a range2 of 250000 means closer than 500
    // units, and a unit at exactly 500 does not count.
    if (dx * dx + dy * dy + dz * dz < range2) return true;
  }
  return false;
}

int ActorIsSpent(const ActorHandle* handle) {
  EnemyBase* u = Family(handle);
  return u ? u->ScriptBusyTest2() : 0;
}

int ActorIsStaying(const ActorHandle* handle) { return EmCommonTestBit14(Family(handle)); }
