/*
 * Builds and maintains a model's skeleton: part matrices are made locally, then linked from parent
 * to child into world space, and the volume is refreshed last. A mere position change can instead
 * shift an already linked skeleton by the difference. The rest manages the chains of parts and
 * data nodes; these go back to whichever pools are current, so the pair a model was built from
 * must be selected when it is released.
 */
#include "prog/world/objects/model_object.h"

#include <array>
#include <cmath>
#include <new>

#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_joint.h"

PartPool g_PartPools[2];
UnitPool* g_PartPool = &g_PartPools[0];

namespace {

float Length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Reciprocal(float s) { return s != 0.0f ? 1.0f / s : 0.0f; }

void AddToTranslation(Mtx44* m, const Vec4& d) {
  m->at(3, 0) += d.x;
  m->at(3, 1) += d.y;
  m->at(3, 2) += d.z;
}

void AddPoint(Vec4* p, const Vec4& d) { *p = Vec4{p->x + d.x, p->y + d.y, p->z + d.z, 1.0f}; }

// world = S x local x S^-1 x parent: the child's rotation in the parent's unscaled frame.
void LinkCompensated(const Mtx44& local, const Vec4& s, const Mtx44& parent, Mtx44* world) {
  // MtxMul(a, b, out) yields b x a in the notation above, so the arguments read reversed. The
  // resulting translation is unused: the link step overwrites it.
  Mtx44 scale, inverse, t;
  MtxMakeScale(&scale, s.x, s.y, s.z);
  MtxMakeScale(&inverse, Reciprocal(s.x), Reciprocal(s.y), Reciprocal(s.z));
  MtxMul(&local, &scale, &t);
  MtxMul(&inverse, &t, &t);
  MtxMul(&parent, &t, world);
}

// world = Rz x Rx x world x Ry.
void ApplyExtraRotation(const float angles[3], Mtx44* world) {
  Mtx44 rx, ry, rz;
  MtxMakeRotAxis(&rx, 'x', angles[0]);
  MtxMakeRotAxis(&ry, 'y', angles[1]);
  MtxMakeRotAxis(&rz, 'z', angles[2]);
  MtxMul(world, &rx, world);
  MtxMul(world, &rz, world);
  MtxMul(&ry, world, world);
}

}  // namespace

int PartPool::Construct(void* slot, uintptr_t) {
  new (slot) ModelPart();
  return 1;
}

void PartPool::LinkRun(BaseObject* unit, BaseObject* next) {
  static_cast<ModelPart*>(unit)->nextPart = static_cast<ModelPart*>(next);
}

void ModelPoolsSelect(int pair) {
  const int p = pair != 0 ? 1 : 0;
  g_PartPool = &g_PartPools[p];
  g_DataPool = &g_DataPools[p];
}

ModelObject::ModelObject() { ModelVolumeClear(&volume); }

ModelObject::~ModelObject() {
  ModelReleaseParts(this);
  ModelReleaseData(this);
}

void ModelObject::Update() {
  CalcMatrix();
  if (parts) {
    // Order matters: linking reads the local matrices computed here, and parts without a parent
    // link against the model's own world matrix, made just before.
    ModelCalcPartMatrices(this);
    ModelLinkPartMatrices(this);
  }
  ModelVolumeRefresh(this);
}

void ModelObject::SetPauseRun(int on) {
  if (on)
    flags |= UNIT_PAUSE_RUNNER;
  else
    flags &= ~UNIT_PAUSE_RUNNER;
}

// ---- Parts and matrices -------------------------------------------------------------------------

bool ModelIsPart(const FrameObject* frame) { return g_PartPools[0].Holds(frame) || g_PartPools[1].Holds(frame); }

ModelPart* ModelGetJoint(ModelObject* model, int n) { return ModelJointAt(model, n); }

FrameObject* ModelGetPart(ModelObject* model, int n) {
  return n < 0 ? static_cast<FrameObject*>(model) : ModelGetJoint(model, n);
}

ModelPart* ModelPartAdvance(ModelPart* part, int n) {
  for (; part && n > 0; --n) part = part->nextPart;
  return part;
}

void ModelCalcPartMatrices(ModelObject* model) {
  for (ModelPart* p = model->parts; p; p = p->nextPart) p->CalcMatrix();
}

void ModelLinkPartMatrices(ModelObject* model) {
  // Seeds the accumulated scale for parts that hang from the model. A part reads its parent's
  // world and accScale, so the parent must come earlier in the chain.
  model->accScale = model->scale;
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    if (p->partFlags & PART_NOT_LINKED) continue;
    const FrameObject* parent = p->parent ? p->parent : model;
    const Vec4 offset{p->local.at(3, 0), p->local.at(3, 1), p->local.at(3, 2), 1.0f};
    Vec4 joint;
    // The joint position goes through the parent's full matrix, scale included, so a stretched
    // parent still moves its children's joints apart; only the 3x3 part is compensated.
    MtxApplyPoint(&parent->world, &offset, &joint);
    const Vec4& s = parent->accScale;
    // A uniform scale cancels out of S x local x S^-1, so (2, 2, 2) takes the plain product while
    // (2, 1, 1) is compensated.
    if (model->plainLink || (s.x == s.y && s.y == s.z))
      MtxMul(&parent->world, &p->local, &p->world);
    else
      LinkCompensated(p->local, s, parent->world, &p->world);
    if (p->partFlags & PART_EXTRA_ROTATION) {
      // One-shot: a second link before the flag is set again rebuilds the part without the extra
      // rotation.
      p->partFlags &= ~PART_EXTRA_ROTATION;
      ApplyExtraRotation(p->extraRotation, &p->world);
    }
    p->jointWorld = Vec4{joint.x, joint.y, joint.z, 1.0f};
    MtxSetTrans(&p->world, &p->jointWorld);
    p->accScale = Vec4{s.x * p->scale.x, s.y * p->scale.y, s.z * p->scale.z, 1.0f};
  }
  model->motion.linkedPos = model->position;
}

namespace {

// Only the placement is stored; it shows after the next matrix update. A null parent, which a
// joint number past the count also gives, makes the part hang from its own model.
void HangFirstPart(ModelObject* model, FrameObject* parent, const Vec4* position, const Vec4* rotation) {
  if (!model->parts) return;
  model->parts->parent = parent;
  model->parts->position = *position;
  model->parts->rotation = *rotation;
}

}  // namespace

void ModelAttachRoot(ModelObject* model, FrameObject* frame, const Vec4* position, const Vec4* rotation) {
  HangFirstPart(model, frame, position, rotation);
}

void ModelSetPartFrame(ModelObject* a, ModelObject* b, int n, const Vec4* position, const Vec4* rotation) {
  HangFirstPart(a, ModelGetPart(b, n), position, rotation);
}

void ModelStorePrevPos(ModelObject* model) {
  model->prevPosition = model->position;
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    p->jointOlder = p->jointPrev;
    p->jointPrev = p->jointWorld;
  }
}

// Shifts the position and the previous position by the same difference: moving x from 10 to 50
// with a previous 8 gives 48, so the step stays 2. Joint history is reset instead, so the jump
// does not count as joint movement.
void ModelSetPos(ModelObject* model, const Vec4* position) {
  const Vec4 d{position->x - model->position.x, position->y - model->position.y, position->z - model->position.z, 0.0f};
  if (Length3(d) != 0.0f) {
    AddPoint(&model->position, d);
    AddPoint(&model->prevPosition, d);
    for (ModelPart* p = model->parts; p; p = p->nextPart) {
      AddPoint(&p->jointWorld, d);
      p->jointPrev = p->jointWorld;
      AddToTranslation(&p->world, d);
    }
    MtxSetTrans(&model->world, &model->position);
  }
  ModelVolumeRefresh(model);
  model->body.state |= HIT_BODY_STATE_NO_PREVIOUS;
}

void ModelSetRot(ModelObject* model, const Vec4* rotation) {
  model->rotation = *rotation;
  model->MatrixUpdate();
}

void ModelSetScale(ModelObject* model, const Vec4* scale) {
  model->scale = *scale;
  model->MatrixUpdate();
}

// From a linked x of 100 and a position of 103, the skeleton shifts by 3; storing the new position
// afterwards keeps a repeated call from shifting it twice.
void ModelFixRootOffset(ModelObject* model) {
  const Vec4& linked = model->motion.linkedPos;
  const Vec4 d{model->position.x - linked.x, model->position.y - linked.y, model->position.z - linked.z, 0.0f};
  AddToTranslation(&model->world, d);
  if (Length3(d) == 0.0f) return;
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    AddPoint(&p->jointWorld, d);
    AddToTranslation(&p->world, d);
  }
  model->motion.linkedPos = model->position;
}

void ModelAnchorSet(ModelObject* model, int joint) {
  const ModelPart* p = ModelGetJoint(model, joint);
  if (!p) {
    model->anchorJoint = 0;
    return;
  }
  model->anchorPosition = p->jointWorld;
  model->anchorJoint = joint + 1;
}

// Relies on up-to-date joint positions: with the anchor at x 50 and the joint now at 53, the model
// moves by -3. A joint that no longer exists drops the anchor without a move; the result is 0
// either way.
int ModelAnchorApply(ModelObject* model) {
  if (model->anchorJoint == 0) return 0;
  if (const ModelPart* p = ModelGetJoint(model, model->anchorJoint - 1)) {
    model->position.x -= p->jointWorld.x - model->anchorPosition.x;
    model->position.z -= p->jointWorld.z - model->anchorPosition.z;
    ModelFixRootOffset(model);
  }
  model->anchorJoint = 0;
  return 0;
}

void ModelVolumeRefresh(ModelObject* model) {
  const ModelFrame frame{model->position, model->rotation, model->scale, model->world};
  const uint32_t joint = model->volume.part;
  if (joint == 0) {
    ModelVolumeUpdate(&model->volume, &frame, nullptr, 0);
    return;
  }
  const ModelPart* p = ModelGetJoint(model, static_cast<int>(joint) - 1);
  if (!p) return;
  const ModelFrame jointFrame{p->jointWorld, p->rotation, p->scale, p->world};
  std::array<const ModelFrame*, 256> frames;
  // Part 3 means joint 2: frames[2] is filled and the entries before it are null. The part count
  // is a byte, so a found joint's index stays below 255 and fits the array.
  for (uint32_t i = 0; i + 1 < joint; ++i) frames[i] = nullptr;
  frames[joint - 1] = &jointFrame;
  ModelVolumeUpdate(&model->volume, &frame, frames.data(), joint);
}

uint32_t ModelDrawPartCount(const void* model) { return static_cast<const ModelObject*>(model)->partCount; }

uint32_t ModelDrawPartMatrices(const void* model, Mtx44* out, uint32_t max) {
  constexpr float kPcUnits = 0.01f;
  uint32_t n = 0;
  for (const ModelPart* p = static_cast<const ModelObject*>(model)->parts; p && n < max; p = p->nextPart, ++n) {
    out[n] = p->world;
    for (int c = 0; c < 3; ++c) out[n].at(3, c) *= kPcUnits;
  }
  return n;
}

// ---- The data list ------------------------------------------------------------------------------

void ModelAddData(ModelObject* model, ModelData* node) {
  node->nextNode = nullptr;
  ModelData** link = &model->dataList;
  while (*link) link = &(*link)->nextNode;
  *link = node;
}

int ModelRemoveDataNode(ModelObject* model, ModelData* node) {
  for (ModelData** link = &model->dataList; *link; link = &(*link)->nextNode)
    if (*link == node) {
      *link = node->nextNode;
      node->nextNode = nullptr;
      g_DataPool->Release(node);
      return 1;
    }
  return 0;
}

// With A, B, C, replacing A by D gives B, C, D, while replacing B gives A, D, C. When the result
// is 0 the replacement is neither linked nor released and stays with the caller.
int ModelRemoveData(ModelObject* model, const uint8_t* block, ModelData* replacement) {
  ModelData* first = model->dataList;
  if (!first) return 0;
  if (first->block == block) {
    model->dataList = first->nextNode;
    g_DataPool->Release(first);
    if (replacement) ModelAddData(model, replacement);
    return 1;
  }
  for (ModelData** link = &first->nextNode; *link; link = &(*link)->nextNode) {
    ModelData* found = *link;
    if (found->block != block) continue;
    if (replacement) {
      replacement->nextNode = found->nextNode;
      *link = replacement;
    } else {
      *link = found->nextNode;
    }
    g_DataPool->Release(found);
    return 1;
  }
  return 0;
}

ModelData* ModelDataAt(ModelData* node, int n) {
  for (; node && n > 0; --n) node = node->nextNode;
  return node;
}

void ModelDataSetFlag8(ModelObject* model, int n, int on) {
  ModelData* node = ModelDataAt(model->dataList, n);
  if (!node) return;
  if (on)
    node->flags |= MODEL_DATA_FLAG8;
  else
    node->flags &= ~MODEL_DATA_FLAG8;
}

void ModelReleaseData(ModelObject* model) {
  ModelData* node = model->dataList;
  // The list is detached before anything is released, and each next link is read first because the
  // node belongs to the pool again after Release.
  model->dataList = nullptr;
  while (node) {
    ModelData* next = node->nextNode;
    if (SysIsValidPtr(node)) g_DataPool->Release(node);
    node = next;
  }
}

void ModelReleaseParts(ModelObject* model) {
  if (SysIsValidPtr(model->parts)) {
    ModelPart* p = model->parts;
    while (p) {
      ModelPart* next = p->nextPart;
      g_PartPool->Release(p);
      p = next;
    }
  }
  // A null chain and a count of 0 make joint lookups answer null. The array bit goes too, since
  // the next skeleton need not lie in consecutive slots.
  model->parts = nullptr;
  model->partCount = 0;
  model->flags &= ~UNIT_PARTS_IN_ARRAY;
}

void ModelRelease(ModelObject* model) {
  // The liveness bits stay set afterwards, so the slot remains in use and a repeated call just
  // finds empty lists.
  if (!UnitIsLive(model)) return;
  model->flags &= ~(UNIT_DATA_BOUND | UNIT_ACTIVE);
  ModelReleaseParts(model);
  ModelReleaseData(model);
}
