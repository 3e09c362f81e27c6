/*
 * Runs one frame of a model's motion, from root movement to linked joint matrices. MotUpdate
 * samples the root tracks and moves the model, evaluates the pose and then advances the time, so
 * the root and the pose both use the time word left by the previous advance. For a visible model
 * it goes on to build the local matrices, mix in the blend layer, link, run the limb solver, fade
 * from the earlier pose and place the in-between joints. The steps talk through flags: the main
 * motion's stateFlags and playFlags carry culling, relinking and additive results, and partFlags
 * tell the fade and the in-between step which joints the tracks wrote.
 */
#include <cmath>

#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_ik.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_internal.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

// System flag bits that switch the motion culling off.
constexpr uint32_t kSysFlagsNoCulling = 0x1000u | 0x8000u;
// Rooms whose characters other than the player always evaluate linearly.
constexpr uint16_t kLinearRoomFirst = 0x400, kLinearRoomLast = 0x404;
// The player's routine bytes while it aims first-person (only what lies in front is drawn).
constexpr uint8_t kPlayerFrontOnlyRoutine = 0, kPlayerFrontOnlySubState = 5;
// Unit-scale tests of the cross-fade.
constexpr float kUnitScaleTolerance = 0.00002f, kUnitWorldTolerance = 0.1f;
// An in-between entry stores its weight as a whole number of hundredths, so 25 is read as 0.25.
constexpr float kHundredths = 0.01f;
// MotBlendSample flag: sample without moving the motion's root state on.
constexpr uint32_t kSampleOnly = 0x8;

// A zero scale gives 0 rather than infinity, so one flattened axis cannot spread infinities or NaN
// through the matrices built from it.
float Reciprocal(float s) { return s != 0.0f ? 1.0f / s : 0.0f; }
bool Equal3(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The upper 3 x 3 of m replaced by r's.
void SetRotation(Mtx44* m, const Mtx44& r) {
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) m->at(row, c) = r.at(row, c);
}

// Takes the matrix by value because normalizing strips the scale in place; the caller's matrix
// keeps its scale, and the quaternion is made from unit axes.
Quat QuatOfRotation(Mtx44 m) {
  MtxNormalizeAxes(&m, nullptr);
  Quat q;
  MtxToQuat(&q, &m);
  return q;
}

// Depth along the view axis; points in front of the camera come out negative, which is what the
// front-only test in Visible relies on.
float ViewDepth(const Vec4& p) {
  Vec4 v;
  MtxApplyPoint(&g_SystemWork->camera.view, &p, &v);
  return v.z;
}

bool Visible(const ModelObject* model) {
  const CamBlock& camera = g_SystemWork->camera;
  // Closeness is tested first, so a model near the eye is posed even when it stands behind the
  // camera or outside the frustum.
  if (MathDistance(&camera.eye, &model->position) < kMotAlwaysVisible) return true;
  const ModelObject* player = g_PlayerUnit;
  if (player && player->routine[0] == kPlayerFrontOnlyRoutine && player->routine[1] == kPlayerFrontOnlySubState)
    return ViewDepth(model->position) < 0.0f;
  const Vec4 centre{model->position.x, model->position.y + kMotCullLift, model->position.z, 1.0f};
  return CamSphereInView(&centre, kMotCullRadius, CamGetFrustum());
}

// Root motion of the main motion and the layer; false when the model is culled.
bool RootMotion(ModelObject* model, MotWork* layer) {
  MotWork& main = model->motion;
  Vec4 s, t;
  // Flags of 0 let the sample record its root state, which becomes the starting point of the next
  // frame's step.
  MotBlendSample(model, &main, 0, &s, &t);
  if (layer) {
    layer->stateFlags |= MOT_STATE_LAYER;
    const float w = layer->layerWeight;
    if (w != 0.0f) {
      // With no blend frames left, MotBlendSample cannot smooth the layer's step; the layer is
      // mixed by its weight alone.
      layer->blendLeft = 0;
      Vec4 ls, lt;
      MotBlendSample(model, layer, 0, &ls, &lt);
      // At a weight of 0.25 a replacing layer gives 0.25 of its own step plus 0.75 of the main
      // one; an additive layer adds its 0.25 to the whole main step.
      const float keep = (layer->stateFlags & MOT_STATE_ADDITIVE) ? 1.0f : 1.0f - w;
      VecBlend(&ls, w, &s, keep, &s);
      VecBlend(&lt, w, &t, keep, &t);
    }
  }
  MotApplyRootDelta(model, &s, &t);
  // Cleared ahead of the early return, so a frame with culling switched off does not inherit
  // linear evaluation from the frame before. MotApplyPose reads this flag next.
  main.stateFlags &= ~MOT_STATE_FAR;
  if (g_SystemWork->sysFlags & kSysFlagsNoCulling) return true;
  bool visible = true;
  // The tests come after the root step, so they judge the position the model will be drawn at in
  // this frame.
  if (main.stateFlags & MOT_STATE_VIEW_CULL) visible = Visible(model);
  if ((main.stateFlags & MOT_STATE_DISTANCE_TEST) && ViewDepth(model->position) < kMotFarDepth)
    main.stateFlags |= MOT_STATE_FAR;
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (model != g_PlayerUnit && room >= kLinearRoomFirst && room <= kLinearRoomLast) main.stateFlags |= MOT_STATE_FAR;
  return visible;
}

// Lays the layer's pose over the main one. On entry the part channels and the local matrices both
// hold the main pose; MotApplyPose overwrites the channels only, so ModelBlendPose can still read
// the main pose from the matrices.
void RunLayer(ModelObject* model, MotWork* layer) {
  layer->stateFlags |= MOT_STATE_LAYER;
  const float w = layer->layerWeight;
  if (w == 0.0f) {
    // A layer of no weight still moves its time on, so it is at the right frame when its weight
    // rises.
    MotAdvanceFrame(layer);
    return;
  }
  ModelSavePose(model);
  if (!(layer->stateFlags & MOT_STATE_ADDITIVE)) {
    MotApplyPose(model, layer);
    MotAdvanceFrame(layer);
    ModelBlendPose(model, w, false);
    return;
  }
  model->motion.playFlags |= MOT_PLAY_ADDITIVE_RAN;
  // The channels start from zero so that the tracks write offsets. A channel without a track then
  // adds nothing: a main scale of 1 plus an offset of 0 stays 1.
  for (ModelPart* p = model->parts; p; p = p->nextPart)
    if (!(p->partFlags & PART_NO_BLEND_MASK)) p->position = p->rotation = p->scale = Vec4{};
  MotApplyPose(model, layer);
  MotAdvanceFrame(layer);
  // The channels become main pose plus offset, and the blend below then moves from the main pose
  // towards that sum by the layer's weight.
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    if (p->partFlags & PART_NO_BLEND_MASK) continue;
    VecAdd(&p->position, &p->savedPosition, &p->position);
    VecAdd(&p->rotation, &p->savedRotation, &p->rotation);
    VecAdd(&p->scale, &p->savedScale, &p->scale);
  }
  ModelBlendPose(model, w, true);
}

// The solver has to see an unscaled skeleton. A scale of one, or of all zeros, is linked as it
// stands; any other scale is divided out of the world matrix for the first link and restored for
// the second.
void Link(ModelObject* model) {
  const Vec4& s = model->scale;
  const bool unit = Equal3(s, Vec4{1.0f, 1.0f, 1.0f, 0.0f}) || Equal3(s, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
  if (unit) {
    ModelLinkPartMatrices(model);
    MotIkApply(model, 1);
    // Here the first link already used the final world matrix, so a second is needed only when the
    // solver turned a joint.
    if (model->motion.stateFlags & MOT_STATE_RELINK) ModelLinkPartMatrices(model);
    return;
  }
  const Mtx44 saved = model->world;
  Mtx44 inverse;
  MtxMakeScale(&inverse, Reciprocal(s.x), Reciprocal(s.y), Reciprocal(s.z));
  MtxMul(&model->world, &inverse, &model->world);
  ModelLinkPartMatrices(model);
  MotIkApply(model, 1);
  // The second link is unconditional on this path, because the joints were linked to the unscaled
  // matrix; it also carries down whatever the solver turned.
  model->world = saved;
  ModelLinkPartMatrices(model);
}

// Sets a joint's rotation and scale between those of two others. An entry is four little-endian
// words: target, joint b, joint c and the weight of b. It reads finished world matrices, so it
// must follow the last link.
void InBetweenJoints(ModelObject* model) {
  for (uint32_t e = 0; e < model->inBetweenCount; ++e) {
    const uint8_t* entry = model->inBetween + 8 * e;
    auto word = [&](int k) { return static_cast<int>(entry[2 * k] | (entry[2 * k + 1] << 8)); };
    ModelPart* target = ModelGetJoint(model, word(0));
    const ModelPart* b = ModelGetJoint(model, word(1));
    const ModelPart* c = ModelGetJoint(model, word(2));
    if (!target || !b || !c) continue;
    // MotApplyPose sets this flag on a joint that a track writes. Such a joint keeps its animated
    // pose for this frame, and the flag is used up here.
    if (target->partFlags & PART_SKIP_INBETWEEN) {
      target->partFlags &= ~PART_SKIP_INBETWEEN;
      continue;
    }
    target->partFlags &= ~PART_ANIMATED;
    const float w = word(3) * kHundredths;
    const Quat qb = QuatOfRotation(b->world), qc = QuatOfRotation(c->world);
    Quat q;
    // A weight word of 25 turns a quarter of the way from c to b, matching the scale mix of 0.25 b
    // and 0.75 c below.
    QuatSlerp(&qc, &qb, &q, w);
    Mtx44 r;
    MtxUnit(&r);
    QuatToMtx(&r, &q);
    SetRotation(&target->world, r);
    VecBlend(&b->accScale, w, &c->accScale, 1.0f - w, &target->accScale);
    MtxMulScale(&target->world, &target->accScale);
    const FrameObject* parent = target->parent ? target->parent : model;
    // The local matrix is worked back from the new world matrix and the parent's, so that both
    // describe the same placement.
    Mtx44 inverse;
    MtxInverseAffine(&parent->world, &inverse);
    MtxMul(&inverse, &target->world, &target->local);
  }
}

}  // namespace

// Gives the root's movement since the last recorded sample, not its absolute place, so the model
// can be moved from wherever it stands.
void MotBlendSample(ModelObject* model, MotWork* m, uint32_t flags, Vec4* positionStep, Vec4* rotationStep) {
  const float t = MotWordToFrames(m->current.timeWord);
  m->currentTime = t;
  m->rootRotPrev = m->rootRot;
  m->rootPosPrev = m->rootPos;
  const uint32_t evalFlags = MotRootEvalFlags(m);
  uint16_t* caches = m->rootKeyCaches + ((m->stateFlags & MOT_STATE_LAYER) ? 6 : 0);
  const Vec4 p = MotSampleRoot(m, m->rootTransTrack, t, evalFlags, caches + 3);
  const Vec4 r = MotSampleRoot(m, m->rootRotTrack, t, evalFlags, caches);
  Vec4 rs{r.x - m->rootRotPrev.x, r.y - m->rootRotPrev.y, r.z - m->rootRotPrev.z, 1.0f};
  Vec4 ps{p.x - m->rootPosPrev.x, p.y - m->rootPosPrev.y, p.z - m->rootPosPrev.z, 1.0f};
  // A wrap makes the plain difference jump back. If z runs from 0 to 100 over the loop and goes
  // from 95 to 5, the difference is -90, and adding the loop's 100 gives the true step of 10.
  if (m->status == MOT_STATUS_WRAPPED) {
    VecAdd(&ps, &m->rootPosPerLoop, &ps);
    VecAdd(&rs, &m->rootRotPerLoop, &rs);
  } else if (m->status == MOT_STATUS_WRAPPED_BACK) {
    VecSub(&ps, &m->rootPosPerLoop, &ps);
    VecSub(&rs, &m->rootRotPerLoop, &rs);
  }
  // Into the model's facing: turned by minus the previous root yaw.
  Mtx44 unturn;
  MtxMakeRotAxis(&unturn, 'y', m->rootRotPrev.y);
  // Negating both sine terms turns a rotation about y into its inverse.
  unturn.at(0, 2) = -unturn.at(0, 2);
  unturn.at(2, 0) = -unturn.at(2, 0);
  MtxApplyVector(&unturn, &ps, &ps);
  // Mirroring is across x: the sideways step and the turns about y and z change sign. Without a
  // mirror table the flag is dropped, so root and pose agree.
  if (m->playFlags & MOT_PLAY_MIRRORED) {
    if (model->mirrorTable) {
      rs.y = -rs.y, rs.z = -rs.z;
      ps.x = -ps.x;
    } else {
      m->playFlags &= ~MOT_PLAY_MIRRORED;
    }
  }
  if ((m->playFlags & MOT_PLAY_SMOOTH_ROOT) && m->blendLeft > 1 && m->blendTotal) {
    // With 8 blend frames the new step's share is 1/8 at 8 left and 7/8 at 2 left, the rest coming
    // from the last recorded step. The vertical step is not smoothed.
    const float a = static_cast<float>(m->blendTotal - m->blendLeft + 1) / m->blendTotal;
    ps.x = (1.0f - a) * m->rootStep.x + a * ps.x;
    ps.z = (1.0f - a) * m->rootStep.z + a * ps.z;
  }
  if (!(flags & kSampleOnly)) {
    m->rootStep = ps;
    m->rootRot = r;
    m->rootPos = p;
  }
  *positionStep = ps;
  *rotationStep = rs;
}

// In MotUpdate the world matrix is still the one from before this step, as MotApplyPose rebuilds
// it later; the step follows that facing and scale. Angles are added unwrapped.
void MotApplyRootDelta(ModelObject* model, const Vec4* positionStep, const Vec4* rotationStep) {
  Vec4 d;
  MtxApplyVector(&model->world, positionStep, &d);
  model->position = Vec4{model->position.x + d.x, model->position.y + d.y, model->position.z + d.z, 1.0f};
  model->rotation.x += rotationStep->x;
  model->rotation.y += rotationStep->y;
  model->rotation.z += rotationStep->z;
}

uint16_t MotUpdate(ModelObject* model) {
  MotWork& main = model->motion;
  MotWork* layer = model->blendLayer;
  // Both motions advance by the same step, so the layer does not drift against the main motion.
  if (layer) layer->speed = main.speed;
  bool visible = true;
  if (main.playFlags & MOT_PLAY_ROOT_MOTION) visible = RootMotion(model, layer);
  // Pose and time are run for a culled model too, which keeps its status, frame events and sound
  // cues current; only the matrix work is skipped.
  MotApplyPose(model, &main);
  MotAdvanceFrame(&main);
  if (!visible) {
    main.stateFlags |= MOT_STATE_SKIPPED;
  } else {
    ModelCalcPartMatrices(model);
    // After skipped frames the stored fade source is out of date, so the rest of the fade is
    // dropped and the model takes its new pose at once.
    if (main.stateFlags & MOT_STATE_SKIPPED) main.blendLeft = 0;
    main.playFlags &= ~MOT_PLAY_ADDITIVE_RAN;
    main.stateFlags &= ~MOT_STATE_SKIPPED;
    if (layer) RunLayer(model, layer);
    Link(model);
    // The fade rewrites local matrices, so the world matrices need another link before the
    // in-between joints read them.
    if (main.blendLeft) {
      MotCrossfade(model, &main);
      ModelLinkPartMatrices(model);
    }
    if (model->inBetween) InBetweenJoints(model);
  }
  model->rotation.y = MathWrapAngle(model->rotation.y);
  return main.status;
}

uint16_t ModelMotUpdate(ModelObject* model) { return MotUpdate(model); }

// Evaluates, advances and fades one motion without root movement, culling or a link; the world
// matrices of the joints are left for the caller to link.
uint16_t MotStepLayer(ModelObject* model, MotWork* m) {
  MotApplyPose(model, m);
  MotAdvanceFrame(m);
  if (m->blendLeft) MotCrossfade(model, m);
  return m->status;
}

// Keeps the main pose's channels so that ModelBlendPose can tell which of them the layer changed.
// Parts in the mask are left out here and there, and so stay on the main pose.
void ModelSavePose(ModelObject* model) {
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    if (p->partFlags & PART_NO_BLEND_MASK) continue;
    p->savedPosition = p->position;
    p->savedRotation = p->rotation;
    p->savedScale = p->scale;
  }
}

// Mixes the old pose, held in the local matrix, with the new one, held in the channels; c is the
// share of the new. At c of 1 the matrix is simply rebuilt from the channels.
void ModelBlendPose(ModelObject* model, float c, bool additiveOnly) {
  const float f = 1.0f - c;
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    if (p->partFlags & PART_NO_BLEND_MASK) continue;
    if (additiveOnly && !(p->partFlags & PART_ANIMATED_ADDITIVE)) continue;
    Mtx44 rotation;
    MtxMakeRotXYZ(&rotation, &p->rotation);
    if (c != 1.0f) {
      const bool scaleChanged = !Equal3(p->scale, p->savedScale);
      const bool positionChanged = !Equal3(p->position, p->savedPosition);
      const bool rotationChanged = !Equal3(p->rotation, p->savedRotation);
      if (scaleChanged) {
        Vec4 lengths;
        // Normalizing gives the old scale as axis lengths and leaves the local matrix with bare
        // rotation.
        MtxNormalizeAxes(&p->local, &lengths);
        VecBlend(&p->scale, c, &lengths, f, &p->scale);
      }
      if (!scaleChanged && !positionChanged && !rotationChanged) continue;
      if (positionChanged) {
        const Vec4 was{p->local.at(3, 0), p->local.at(3, 1), p->local.at(3, 2), 1.0f};
        VecBlend(&was, f, &p->position, c, &p->position);
      }
      if (rotationChanged) {
        const Quat from = QuatOfRotation(rotation), to = QuatOfRotation(p->local);
        Quat q;
        // The slerp starts at the new rotation, so at c of 0.75 it goes 0.25 of the way back to
        // the old one.
        QuatSlerp(&from, &to, &q, f);
        QuatToMtx(&rotation, &q);
      }
    }
    // The rotation overwrites the whole upper 3 x 3, so the scale has to be multiplied in after
    // it.
    SetRotation(&p->local, rotation);
    MtxSetTrans(&p->local, &p->position);
    MtxMulScale(&p->local, &p->scale);
  }
}

void MotCrossfade(ModelObject* model, MotWork* m) {
  if (m->blendLeft == 0 || m->blendTotal == 0) return;
  // Models of kind 0 with ids 16 to 32 skip the unit-scale test below.
  const bool unitCheck = model->modelKind != 0 || model->id < 16 || model->id > 32;
  --m->blendLeft;
  const float c = static_cast<float>(m->blendTotal - m->blendLeft) / m->blendTotal;
  const float f = 1.0f - c;
  const bool additive = model->motion.playFlags & MOT_PLAY_ADDITIVE_RAN;
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    if (additive) {
      if (!(p->partFlags & PART_ANIMATED_ADDITIVE)) continue;
    } else {
      if (!(p->partFlags & PART_ANIMATED)) continue;
      // Used up by the fade, so a part is faded again only after a track has written it again.
      p->partFlags &= ~PART_ANIMATED;
    }
    const Vec4 from{p->blendSource.at(3, 0), p->blendSource.at(3, 1), p->blendSource.at(3, 2), 1.0f};
    const Vec4 to{p->local.at(3, 0), p->local.at(3, 1), p->local.at(3, 2), 1.0f};
    VecBlend(&from, f, &to, c, &p->position);
    Mtx44 source = p->blendSource, current = p->local;
    Vec4 sourceLengths, currentLengths;
    MtxNormalizeAxes(&source, &sourceLengths);
    MtxNormalizeAxes(&current, &currentLengths);
    Quat qs, qc, q;
    MtxToQuat(&qs, &source);
    MtxToQuat(&qc, &current);
    QuatSlerp(&qs, &qc, &q, c);

    const Vec4 parentScale = p->parent ? p->parent->accScale : model->accScale;
    const Vec4 parentOwn = p->parent ? p->parent->scale : model->scale;
    if (unitCheck) {
      const float* s = &p->scale.x;
      const float* ps = &parentScale.x;
      // Finds a part that undoes its parent's scale: at a parent scale of 2 and its own 0.5, its
      // own scale differs from 1 but the product is 1.
      bool differs = false, unitInWorld = true;
      for (int k = 0; k < 3; ++k) {
        differs |= std::fabs(s[k] - 1.0f) >= kUnitScaleTolerance;
        unitInWorld &= std::fabs(1.0f - ps[k] * s[k]) < kUnitWorldTolerance;
      }
      if (differs && unitInWorld) p->partFlags |= PART_UNIT_SCALE_BLEND;
    } else {
      p->partFlags &= ~PART_UNIT_SCALE_BLEND;
    }
    // A part found above takes the reciprocal of its parent's scale instead of a mixed one, which
    // holds its size while the parent's scale fades.
    Vec4 scale;
    if (p->partFlags & PART_UNIT_SCALE_BLEND)
      scale = Vec4{Reciprocal(parentOwn.x), Reciprocal(parentOwn.y), Reciprocal(parentOwn.z), 1.0f};
    else if (m->stateFlags & MOT_STATE_KEEP_SCALE)
      scale = currentLengths;
    else
      VecBlend(&currentLengths, c, &sourceLengths, f, &scale);
    p->partFlags &= ~PART_UNIT_SCALE_BLEND;
    p->accScale = p->scale;
    p->scale = scale;

    Mtx44 r;
    MtxUnit(&r);
    QuatToMtx(&r, &q);
    SetRotation(&p->local, r);
    MtxSetTrans(&p->local, &p->position);
    MtxMulScale(&p->local, &p->scale);
    // The result is the next frame's source. Over 4 frames c is 1/4, 2/4, 3/4 and 1, so towards a
    // still pose the remaining distance is 3/4, 3/8, 3/32 and 0.
    p->blendSource = p->local;
  }
}

void ModelClearBlendLayer(ModelObject* model) { model->blendLayer = nullptr; }

// Puts the joints at their bind offsets and leaves the model without a motion. Flag 1 keeps the
// current scales.
void ModelUpdateBindPose(ModelObject* model, uint32_t flags) {
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    Mtx44 m;
    MtxInverseAffine(&p->inverseBind, &m);
    // The inverse is the joint's bind matrix in model space; the parent's inverse bind makes it
    // relative to the parent. A joint directly under the model needs no such step.
    if (ModelIsPart(p->parent)) {
      const auto* parent = static_cast<const ModelPart*>(p->parent);
      MtxMul(&parent->inverseBind, &m, &m);
    }
    p->position = Vec4{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f};
    p->rotation = Vec4{};
    if (!(flags & 1)) p->scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    p->partFlags &= ~PART_SOLVER_CHAIN_MASK;
  }
  if (MotCameraRecord* camera = model->motion.camera) {
    for (uint8_t& s : camera->slots) s = 255;
    camera->mode = 0;
    for (Vec4& v : camera->vectors) v = Vec4{};
  }
  // With no data MotApplyPose returns early, so the bind channels stay until a motion is set.
  model->motion.data = nullptr;
}
