/*
 * Resolves a handle to its live unit and passes a numbered operation to the matching Em31 function
 * of the type port. The unit's type is not tested here, only that the handle is live. Just the
 * recoil receives `point`, and just the placement receives `value`.
 */
#include "prog/enemy/actor/actor_story.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/seam/em_type_port.h"

int ActorCallOp(const ActorHandle* handle, int op, const Vec4* point, int value) {
  EnemyBase* u = ActorGetEnemy(handle);
  if (!u) return 0;
  EmTypePort& t = EmTypePortGet();
  switch (op) {
    case ACTOR_OP_WAS_EYE_HIT: return t.Em31WasEyeHit(u);
    case ACTOR_OP_STAGGER: return t.Em31Stagger(u);
    case ACTOR_OP_STAGGER_AFTER_CUT: return t.Em31StaggerAfterCut(u);
    case ACTOR_OP_RECOIL: return t.Em31Recoil(u, point);
    case ACTOR_OP_DIE: return t.Em31Die(u);
    case ACTOR_OP_DIE_AT_STEP2: return t.Em31DieAtStep2(u);
    case ACTOR_OP_DIE_AT_STEP4: return t.Em31DieAtStep4(u);
    // The restart has no result of its own, so its 0 looks the same to a caller as a handle that
    // is not live.
    case ACTOR_OP_RESTART: t.Em31Restart(u); return 0;
    case ACTOR_OP_RIDER_BELOW_HALF: return t.Em31IsRiderBelowHalf(u);
    case ACTOR_OP_PLACE_AT_ENTRY: return t.Em31PlaceAtEntry(u, value);
    default: return 0;
  }
}
