// ModelPart and ModelObject: a model is a frame with a skeleton of joint parts (from the current part
// pool), a list of bound model data (ModelData nodes from the current data pool), a bounding volume,
// its playing motion with an optional blend layer, a collision body and a drawing model. Characters,
// room objects and weapons derive from ModelObject and give it a Move.
//
// The matrix pipeline: every part's local matrix comes from its position, rotation and scale
// (CalcMatrix); linking (ModelLinkPartMatrices) makes each part's world matrix from its parent's, in
// chain order (parents before children), compensating a parent's non-uniform scale so that children
// are not sheared. Changing rotation or scale calls MatrixUpdate, which for a model refreshes the
// whole skeleton.
//
// The two model pools (parts and data nodes) are reached through g_PartPool and g_DataPool; a screen
// with models of its own switches them to the second pair (ModelPoolsSelect) and back before the
// models made under the other pair are released.
#pragma once

#include <cstdint>

#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/unit_pool.h"

class DwrModel;
class ModelData;
struct RoomLight;
struct ShadowCaster;

// Part flags (the motion bits belong to the motion code and are listed so nobody reuses them).
enum : uint32_t {
  PART_NOT_LINKED = 0x2,          // the link step leaves the part alone
  PART_SOLVER_CHAIN_MASK = 0x314,  // joint-chain bits of the leg and arm solver (0x4, 0x10, 0x100, 0x200)
  PART_SKIP_INBETWEEN = 0x10000,  // skip the in-between joint step once
  PART_UNIT_SCALE_BLEND = 0x20000,
  PART_NO_BLEND_A = 0x1000000,
  PART_NO_BLEND_B = 0x2000000,
  PART_NO_BLEND_MASK = 0x3000000,
  PART_NO_KEY_CACHE = 0x4000000,
  PART_ANIMATED = 0x10000000,     // animated by the current motion
  PART_LOCKED = 0x20000000,       // the motion leaves it alone
  PART_EXTRA_ROTATION = 0x40000000,  // apply the extra rotation once
  PART_ANIMATED_ADDITIVE = 0x80000000,
};

// Key-cache sets of a part: rotation, translation and scale channels, of the main motion and the layer.
enum : uint32_t { PART_KEY_CACHE_SET = 9 };

// The swinging-chain state of a part used as a chain element (prog/world/chain/chain.h).
struct PartChain {
  Vec4 restVector{};
  Vec4 restDirection{};
  float linkHalf[4] = {};  // half the set-up distance to the elements of links A to D
  Vec4 velocity{};
  Vec4 position{};         // the solved tip in world space
  Vec4 previous{};         // the tip before this frame's integration
  Vec4 target{};           // the pinned tip
  float length = 0.0f;
  uint8_t hit = 0;         // bit 0: pushed out by a collider this frame
  uint8_t pin = 0;         // bit 0: held on the target
};

// The two-bone limb chain state of a part (prog/effect/limb): the bone length to the next joint up
// and the last twist angle (ends and middle joints), the bend axis in the end's bind frame and the
// rest vector from the root (ends).
struct PartLimb {
  float length = 0.0f;
  float twist = 0.0f;
  Vec4 bendAxis{};
  Vec4 rest{};
};

class ModelPart : public FrameObject {
 public:
  ModelPart* nextPart = nullptr;
  uint32_t partFlags = 0;
  Mtx44 inverseBind{};  // inverse of the joint's bind pose in model space
  Mtx44 blendSource{};  // the local matrix saved when a motion starts with blend frames
  float extraRotation[3] = {};
  Vec4 savedPosition{};
  Vec4 savedRotation{};
  Vec4 savedScale{};
  uint16_t keyCaches[2 * PART_KEY_CACHE_SET] = {};
  PartChain chain{};
  PartLimb limb{};
};

class ModelObject : public FrameObject {
 public:
  ModelObject();
  // Returns the parts and the data nodes to the current pools.
  ~ModelObject() override;
  // CalcMatrix; with parts, ModelCalcPartMatrices and ModelLinkPartMatrices; then the volume.
  void MatrixUpdate() override { Update(); }
  void Update();
  // The per-frame routine of each subclass.
  virtual void Move() {}
  // Sets (on != 0) or clears UNIT_PAUSE_RUNNER.
  virtual void SetPauseRun(int on);

  ModelPart* parts = nullptr;  // the first part; null without a skeleton
  uint8_t routine[4] = {};     // main routine, sub-state, step, argument of the subclass's state machine
  uint8_t id = 0;              // character or object id
  uint8_t variant = 0;
  uint8_t partCount = 0;
  uint8_t spareByte = 255;
  HitBody body{};  // beside the parts: the push-apart reads both of every member of a pool
  Vec4 prevPosition{0.0f, 0.0f, 0.0f, 1.0f};  // before this frame's movement
  float wallNormal[3] = {};    // of the last background check
  const uint8_t* floor = nullptr;  // face normal of the floor triangle under the model, in its mesh
  uint8_t modelKind = 0;       // 0 the ordinary lit model
  uint8_t drawClass = 0;
  uint8_t stateBytes[2] = {};  // cleared when model data is bound
  uint32_t linkWord = 0;       // cleared when model data is bound
  int32_t anchorJoint = 0;     // joint number + 1, 0 none
  Vec4 anchorPosition{};
  float factors[2] = {};       // 1.0 once model data is bound
  ModelData* dataList = nullptr;
  ModelData* secondList = nullptr;
  ModelVolume volume{};
  MotWork motion{};
  MotWork* blendLayer = nullptr;
  const uint8_t* mirrorTable = nullptr;  // s16 partner joint per joint (newer model layout)
  const uint8_t* inBetween = nullptr;    // in-between joint entries (newer model layout)
  uint32_t inBetweenCount = 0;
  HitShape hitShape{};  // the first damage shape; further ones chain from it
  uint16_t drawSlot = 0xFFFF;  // the drawing side's registration slot
  uint8_t plainLink = 0;       // 1: link without parent-scale compensation
  DrawPacket packet{};
  DwrModel* drawModel = nullptr;  // the PC model that draws the whole object
  // What the model draw registration reads besides (prog/world/draw/model_draw.h).
  uint8_t lightClass = 0;      // diffuse scale class, 0 to 6
  uint8_t depthMode = 0;       // MODEL_DEPTH_*
  uint8_t noCull = 0;          // non-zero: both faces drawn
  const ShadowCaster* shadow = nullptr;  // the drop shadow's record, null for none
  uint16_t drawBucket = 0;     // the ordering table of the last registration
  int32_t lookupOverride = 0;  // 1 and 2 force a palette-lookup mode
  float viewDistance = 0.0f;   // set by the owner; one room's lookup choice reads it
  // What the frame draw and the area shading read (prog/runtime/draw).
  uint16_t lightGroup = 0xFFFF;         // lights are selected for the model first; 0xFFFF none
  // What the light manager reads and writes (prog/effect/light).
  uint8_t unitClass = 0;                // 5: lit only by the lights of mask 255
  uint8_t lightMask = 0x1;              // the light groups that may light it
  uint8_t lightShape = 0;               // & 3: the shape of the range test
  uint32_t lightEnableMask = 0xFFFFFFFFu;  // bit i: pool node i (below 32) may light it
  const RoomLight* lights[4] = {};      // chosen by LightSelectForModel
  ModelShading shading{0, 0, 1.0f};     // SHADING_* flags, area index, factor
};

// ---- The model pools ----------------------------------------------------------------------------

class PartPool : public UnitPool {
 public:
  PartPool() : UnitPool(sizeof(ModelPart), POOL_DELETE_AT_ONCE) {}
  int Construct(void* slot, uintptr_t argument) override;
  void LinkRun(BaseObject* unit, BaseObject* next) override;
};

extern PartPool g_PartPools[2];
extern UnitPool* g_PartPool;  // the current part pool
extern UnitPool* g_DataPool;  // the current data pool (defined with the model data)
// Points both pool pointers at pair 0 (the room's) or pair 1 (a screen's own models).
void ModelPoolsSelect(int pair);

// ---- Parts and matrices -------------------------------------------------------------------------

// Whether the frame is a part of either part pool (not a model or an outside frame).
bool ModelIsPart(const FrameObject* frame);
// n < 0: the model itself; no parts or n past the part count: null; else part n.
FrameObject* ModelGetPart(ModelObject* model, int n);
ModelPart* ModelGetJoint(ModelObject* model, int n);  // part n, or null
ModelPart* ModelPartAdvance(ModelPart* part, int n);
void ModelCalcPartMatrices(ModelObject* model);
void ModelLinkPartMatrices(ModelObject* model);
// The model's first part hangs from the frame with the given local position and rotation.
void ModelAttachRoot(ModelObject* model, FrameObject* frame, const Vec4* position, const Vec4* rotation);
// A's first part hangs from joint n of B (or B itself for n < 0).
void ModelSetPartFrame(ModelObject* a, ModelObject* b, int n, const Vec4* position, const Vec4* rotation);
void ModelStorePrevPos(ModelObject* model);
// Moves the model and its linked skeleton; the velocity (position - previous) is kept.
void ModelSetPos(ModelObject* model, const Vec4* position);
void ModelSetRot(ModelObject* model, const Vec4* rotation);
void ModelSetScale(ModelObject* model, const Vec4* scale);
// Shifts the linked skeleton by the position change since the last link.
void ModelFixRootOffset(ModelObject* model);
void ModelAnchorSet(ModelObject* model, int joint);
// Moves the model in x and z so that the anchor joint returns to the anchor position; clears it.
int ModelAnchorApply(ModelObject* model);
// Rebuilds the volume's inverse matrix from the model and the volume's joint.
void ModelVolumeRefresh(ModelObject* model);

// ---- The data list ------------------------------------------------------------------------------

void ModelAddData(ModelObject* model, ModelData* node);
int ModelRemoveDataNode(ModelObject* model, ModelData* node);
// Releases the node bound to the block and puts the new node in its place (at the end when the
// found node was the first); 1 found, 0 not.
int ModelRemoveData(ModelObject* model, const uint8_t* block, ModelData* replacement);
ModelData* ModelDataAt(ModelData* node, int n);
void ModelDataSetFlag8(ModelObject* model, int n, int on);
// Every node's drawing model destroyed and the node returned to the current data pool.
void ModelReleaseData(ModelObject* model);
// The parts returned to the current part pool.
void ModelReleaseParts(ModelObject* model);
// Takes a live model out of play: clears UNIT_DATA_BOUND and UNIT_ACTIVE, returns parts and data.
void ModelRelease(ModelObject* model);

struct Mtx44;
// What the model draw reads of a model object (model: a ModelObject): its part count.
uint32_t ModelDrawPartCount(const void* model);

// The parts' world matrices in chain order with their translation in PC units (x 0.01), at most max;
// the number written.
uint32_t ModelDrawPartMatrices(const void* model, Mtx44* out, uint32_t max);
