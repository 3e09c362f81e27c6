/*
 * Keeps a carried model in one of its routines and ties its life to the holder: once a holder that
 * was set is gone, Move releases the object before doing anything else. Each frame places the
 * model first, from its own position or from the holder's joints, and only then updates the chain,
 * which swings from that placement. The attach functions store joints and offsets for the next
 * Move to use, and do nothing for an object of another kind.
 */
#include "prog/object/props/obj_swing.h"

#include "prog/enemy/chain/swing_chain.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr int kDropWait = 90;
constexpr float kFadeStep = 0.1f;
constexpr float kChainLength = 100.0f;
constexpr uint32_t kChainSolvedBits = 0x200000 | 0x400000 | 0x800000;
enum : int { kAlpha = 0 };  // ModelObject::factors: the model's opacity

ObjSwing* Swing(ModelObject* o) { return ObjAs<ObjSwing>(o); }

void Free(ObjSwing* s) {
  if (!s->motion.data) s->MatrixUpdate();
}

// Waits 90 frames, then takes 0.1 off the opacity each frame, so a full one is gone about ten
// frames later. A projected depth above 1 ends it sooner, even during the wait. The release itself
// comes with the next Move, through SWING_GONE.
void Dropped(ObjSwing* s) {
  if (s->timer < kDropWait) {
    ++s->timer;
  } else {
    s->factors[kAlpha] -= kFadeStep;
  }
  Vec4 screen{};
  CamProjectPoint(&s->position, &screen);
  if (s->factors[kAlpha] <= 0.0f || screen.z > 1.0f) s->routine[1] = SWING_GONE;
  if (!s->motion.data) s->MatrixUpdate();
}

// The holder's joint matrix times the object's own, its axes normalised unless kept.
Mtx44 JointFrame(ObjSwing* s, ModelObject* holder, int joint) {
  Mtx44 out;
  MtxMul(ObjJointMatrix(holder, joint), &s->local, &out);
  if (!(s->control & SWING_KEEP_MATRICES)) ObjNormaliseAxes(&out);
  return out;
}

// Puts the object halfway between two joint frames, by rotation and by point: with the points at x
// 0 and 100 it sits at x 50. When both joints and offsets are the same, halfway is simply that
// joint's frame.
void Held(ObjSwing* s) {
  ModelObject* holder = s->holder.Get();
  s->CalcMatrix();
  if (!holder) return;
  const Mtx44 a = JointFrame(s, holder, s->jointA), b = JointFrame(s, holder, s->jointB);
  Quat qa, qb, q;
  MtxToQuat(&qa, &a);
  MtxToQuat(&qb, &b);
  QuatSlerp(&qa, &qb, &q, 0.5f);
  Mtx44 m = s->world;
  QuatToMtx(&m, &q);
  const Vec4 pa = ObjJointPoint(holder, s->jointA, s->offsetA), pb = ObjJointPoint(holder, s->jointB, s->offsetB);
  VecLerp(&pa, &pb, &s->position, 0.5f);
  MtxSetTrans(&m, &s->position);
  s->world = m;
  if (s->motion.data) {
    // The flag is set for this one update, so the motion moves the parts while the world matrix
    // set above stays.
    s->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
    MotUpdate(s);
    s->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  } else if (s->parts) {
    ModelCalcPartMatrices(s);
    ModelLinkPartMatrices(s);
  }
  ModelVolumeRefresh(s);
}

}  // namespace

void ObjSwing::Move() {
  if (holder.Held() && !holder.Get()) {
    ObjRelease(&g_ObjPool, this);
    return;
  }
  // Held runs MotUpdate itself after placing the object; running it here too would advance the
  // motion twice a frame.
  if (motion.data && routine[1] != SWING_HELD) MotUpdate(this);
  switch (routine[1]) {
    case SWING_FREE: Free(this); break;
    case SWING_DROPPED: Dropped(this); break;
    case SWING_GONE:
      flags &= ~(uint32_t{OBJ_FLAG_DRAWN} | UNIT_ACTIVE);
      ObjRelease(&g_ObjPool, this);
      return;
    case SWING_HELD: Held(this); break;
    default: break;
  }
  if (UnitIsLive(this) && chain) {
    ChainUpdateB(this, chain);
    flags &= ~kChainSolvedBits;
  }
}

ModelObject* ObjCreateSwing(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                            const Vec4* rotation) {
  const PlacementData data{model.data, model.length, texture.data, texture.length};
  auto* s = ObjMakeAs<ObjSwing>(data, position, rotation, true);
  if (!s) return nullptr;
  s->body.flags &= ~HIT_BODY_ON;
  ObjVolume(s, 0, 10000.0f, 10000.0f, 100000.0f, OBJ_VOLUME_2);
  ObjSetRoutine(s, 1, SWING_FREE);
  Free(s);
  return s;
}

void ObjSwingAttach(ModelObject* object, ModelObject* holder, int joint, const Vec4* offset, int keep) {
  ObjSwingAttachPair(object, holder, joint, offset, joint, offset, keep);
}

void ObjSwingAttachPair(ModelObject* object, ModelObject* holder, int jointA, const Vec4* offsetA, int jointB,
                        const Vec4* offsetB, int keep) {
  ObjSwing* s = Swing(object);
  if (!s) return;
  const Vec4 zero{0, 0, 0, 1};
  s->holder.Set(holder);
  s->jointA = jointA, s->jointB = jointB;
  s->offsetA = offsetA ? *offsetA : zero;
  s->offsetB = offsetB ? *offsetB : zero;
  s->offsetA.w = s->offsetB.w = 1.0f;
  s->control = keep ? s->control | SWING_KEEP_MATRICES : s->control & ~SWING_KEEP_MATRICES;
  s->routine[1] = SWING_HELD;
}

void ObjSwingSetChain(ModelObject* object, ChainDesc* chain) {
  ObjSwing* s = Swing(object);
  if (!s) return;
  // The pointer is kept and read on later Moves, so the caller's ChainDesc must outlive its use
  // here.
  s->chain = chain;
  if (chain) ChainSetup(s, chain, kChainLength);
}

void ObjSwingSetChainRecord(ModelObject* object, const ObjSwingChain* record) {
  ObjSwing* s = Swing(object);
  if (!s) return;
  if (!record) {
    ObjSwingSetChain(s, nullptr);
    return;
  }
  // The record is converted into the object's own storage, so this chain lives as long as the
  // object does.
  ObjSwingChainDesc(*record, &s->ownChain);
  ObjSwingSetChain(s, &s->ownChain);
}

void ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset, int hold) {
  ObjSwingSetChainRecord(object, chain);
  // A null record clears the chain and passes no holder, so Held then stops after CalcMatrix.
  ObjSwingAttach(object, chain ? chain->owner : nullptr, joint, offset, hold);
}
