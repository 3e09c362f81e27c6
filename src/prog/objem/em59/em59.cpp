/*
 * Runs a pole that stands in place, follows a joint of its holder, or vanishes and gives its pool
 * slot back. Move takes a waiting hit, runs the state's handler, and then steps the collision body
 * and copies the holder's look, but only if the pole is still live. The calls at the end switch
 * between the states, and the holder reference has to agree with them: attaching sets it, placing
 * and removing clear it.
 */
#include "prog/objem/em59/em59.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { HIT_EFFECT_BANK = 1, HIT_EFFECT = 12 };

// A hit only produces an effect here; the hit points are not lowered, so hits do not break the
// pole.
void TakeHit(Em59* p) {
  uint8_t kind = 0;
  if (!ObjemTakePending(p, &kind)) return;
  if (kind == 16) p->hitRecord.timer = 17;
  ObjemHitEffect(p, HIT_EFFECT_BANK, HIT_EFFECT);
}

void Placed(Em59* p) {
  // With a motion playing, the parts get their matrices from it and are linked afterwards; without
  // one a plain update is enough.
  if (p->motion.data) {
    MotUpdate(p);
    ModelLinkPartMatrices(p);
  } else {
    p->Update();
  }
}

void Held(Em59* p) {
  ObjemCarryMatrix(p, p->holder.Get(), p->holderJoint, (p->holdFlags & EM59_KEEP_SCALE) != 0);
  ObjemStepParts(p);
  if (p->dropTimer > 0) --p->dropTimer;
}

void Vanishing(Em59* p) {
  if (p->routine[2] == 0) {
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->hp = 0;
    // The first call hides the pole and sets the count, and the later calls run it down. The slot
    // is released only at zero, so the pole stays a live unit until then.
    p->countdown = EM59_VANISH_FRAMES;
    p->routine[2] = 1;
    return;
  }
  if (--p->countdown <= 0) g_EnemyPool.Release(p);
}

// The holder's look: its opacity and its draw bit; the hidden bit hides it whatever the holder does.
void FollowLook(Em59* p) {
  if (const ModelObject* h = p->holder.Get()) ObjemFollowLook(p, h);
  if (p->holdFlags & EM59_HIDDEN) p->flags &= ~OBJEM_FLAG_DRAWN;
}

}  // namespace

Em59* Em59Of(EnemyBase* unit) { return unit && UnitIsLive(unit) ? dynamic_cast<Em59*>(unit) : nullptr; }

EnemyBase* Em59Create(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* p = static_cast<Em59*>(ObjemTake(OBJEM_59, true, data, position, rotation));
  if (!p) return nullptr;
  ModelPmdAttach(kEm59Drawing, p, nullptr, MODEL_PMD_CLASS_ROOM);
  HitShapeInit(p, 0.0f, 0.0f, 0.0f, 250.0f, 10000.0f, 0, 1);
  HitBodyInit(&p->body, 0.0f, 5000.0f, 0.0f, 200.0f, 200.0f, 200, 5000.0f, 0, 2, 0);
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  p->hp = p->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{20000.0f, 20000.0f, 20000.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, 16);
  EmFlagSet(p, OBJEM_STATE_HITTABLE), EmFlagSet(p, OBJEM_STATE_OBJECT);
  p->flags &= ~OBJEM_FLAG_CLEARED;
  ObjemSetState(p, EM59_PLACED);
  // Run once at creation so that the matrices are valid before the first Move.
  Placed(p);
  return p;
}

void Em59::Move() {
  motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  TakeHit(this);
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, EM59_PLACED);
  if (routine[0] == EM_ROUTINE_NORMAL) switch (routine[1]) {
      case EM59_PLACED: Placed(this); break;
      case EM59_VANISHING: Vanishing(this); break;
      case EM59_HELD: Held(this); break;
      default: break;
    }
  // Vanishing may have released the pole during the switch, and its body and holder must not be
  // touched after that.
  if (!UnitIsLive(this)) return;
  HitBodyStep(&body);
  FollowLook(this);
}

void Em59Attach(EnemyBase* pole, ModelObject* holder, int joint, int keepScale) {
  Em59* p = Em59Of(pole);
  if (!p) return;
  p->holder.Set(holder);
  p->holderJoint = joint;
  // Only the scale bit is replaced, so a hidden pole stays hidden when it changes hands.
  p->holdFlags = (p->holdFlags & ~EM59_KEEP_SCALE) | (keepScale ? EM59_KEEP_SCALE : 0u);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  ObjemSetState(p, EM59_HELD);
}

void Em59Place(EnemyBase* pole) {
  Em59* p = Em59Of(pole);
  if (!p) return;
  // Without a holder, FollowLook no longer copies anyone's opacity or draw bit onto the standing
  // pole.
  p->holder.Clear();
  ObjemSetState(p, EM59_PLACED);
}

void Em59Remove(EnemyBase* pole) {
  Em59* p = Em59Of(pole);
  if (!p) return;
  p->holder.Clear();  // a pole removed from its holder's hand no longer takes its holder's draw bit
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  p->flags &= ~OBJEM_FLAG_DRAWN;
  p->hp = 0;
  ObjemSetState(p, EM59_VANISHING);
}

bool Em59IsFree(EnemyBase* pole) {
  const Em59* p = Em59Of(pole);
  // A null, dead or different unit counts as not free, so a caller can go on to take the pole on a
  // true answer alone.
  return p && !p->taken;
}

void Em59Take(EnemyBase* pole) {
  if (Em59* p = Em59Of(pole)) p->taken = 1;
}
