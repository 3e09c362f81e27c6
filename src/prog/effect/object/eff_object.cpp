/*
 * Turns effect elements into objects of the room object pool: debris models, shattering models and
 * rigid boxes, each filled from fixed offsets in the element's bytes. A spawn finds the model,
 * takes an object, gives it model data and a volume and passes it to the setup for its kind; a
 * failure after the object was taken releases it again and answers null. The random spreads draw
 * from the one seed the caller passes in, so the order of the draws is part of how an effect
 * looks. The kill functions search the same pool and release only objects whose id is an effect
 * kind.
 */
#include "prog/effect/object/eff_object.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "prog/effect/data/eff_random.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/effect/particle/eff_spawn.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

// An element size of 200 gives a factor of 1.
constexpr float kSizeScale = 0.005f;
constexpr float kFactorScale = 0.1f;
constexpr uint16_t kScreenModelRoom = 0x333;
constexpr uint8_t kScreenModelFirst = 112;
// The screen models of room 0x333 by (element byte 2 - 112) mod 11; 3 and 7 name none.
constexpr char kScreenModelLetters[11] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 0, 'g', 'h', 'i'};
// Models of these slots get the bright light class, but only for elements of the debris kind; a
// shatter or box made from them does not.
constexpr uint8_t kBrightSlots[2] = {37, 201};
constexpr uint8_t kSmallBoxSlot = 124, kHalfBoxSlot = 33;

// Element flags of effect objects.
enum : uint32_t {
  EOF_EXTRA_EFFECT = 0x4,
  EOF_MOTION = 0x8,
  EOF_OWNER_ROTATION = 0x10,
  // The object is placed by the owner's part once, at the spawn, and does not follow it
  // afterwards.
  EOF_WORLD_ONCE = 0x20,
  EOF_KEEP_VOLUME_FLAGS = 0x40,
  EOF_VOLUME_A = 0x80,
  EOF_VOLUME_B = 0x20000,
  EOF_NO_CULL = 0x200000,
  EOF_ADDITIVE = 0x400000,
};
// Element fields of effect objects beyond the particle ones.
enum : uint32_t {
  // Some offsets have two names because the kinds read the same bytes differently: 0xCC is a tint
  // word for debris and a float gravity for a shatter.
  EL_OBJ_SHATTER = 0xC8, EL_OBJ_TINT = 0xCC, EL_OBJ_GRAVITY = 0xCC, EL_OBJ_RENDER_TEX = 0xD0, EL_OBJ_DAMPING = 0xD0,
  EL_OBJ_VALUE = 0xD4, EL_OBJ_BOX = 0xD8, EL_OBJ_CENTRE = 0xD8, EL_OBJ_FACTORS = 0xE4, EL_OBJ_CENTRE_SPREAD = 0xF0,
  EL_OBJ_EXTRA_BANK = 0xFC, EL_OBJ_EXTRA_NUMBER = 0xFD, EL_OBJ_MOTION = 0xFE, EL_OBJ_SHATTER_TEX = 0xFE,
  EL_OBJ_MOTION_MODE = 0xFF,
};
// Draw-pass selectors.
enum : uint8_t { DRAW_PASS_OPAQUE = 0, DRAW_PASS_PLAIN = 1, DRAW_PASS_ADDITIVE = 2, DRAW_PASS_LOOKUP = 7,
                 DRAW_PASS_TRANSLUCENT = 8 };
constexpr uint8_t kBrightLight = 4;

// The render-texture look of each slot: one swap entry (any texture to the slot's id).
uint8_t g_lookRecords[RENDER_TEX_SLOTS][6];

// Takes angles in degrees and answers radians, so 180 becomes pi.
Vec4 Degrees(const Vec4& v) { return Vec4{v.x * kEffDegToRad, v.y * kEffDegToRad, v.z * kEffDegToRad, 1.0f}; }

void Release(ModelObject* object) { ObjRelease(g_RoomObjectPool, object); }

ModelObject* CreateFromEnd(uint8_t kind) {
  return g_RoomObjectPool ? static_cast<ModelObject*>(g_RoomObjectPool->CreateFromEnd(kind)) : nullptr;
}

void CopyWords(ObjEffectBase* o, const EffSpawnHeader& h) {
  o->effId = h.effId;
  o->group = h.group;
  o->tag = h.tag;
}

void CopyColours(EffElement e, uint8_t base[4], float colour[4], float mul[4]) {
  for (int c = 0; c < 4; ++c) {
    base[c] = e.U8(EL_COLOUR + c);
    colour[c] = base[c];
    mul[c] = e.F32(EL_DECAY + 4 * c);
  }
}

// The element holds six 16-bit timers in a row. Each kind passes its own fields in that order, so
// the order of the pointers decides which field gets which timer.
void CopyTimers(EffElement e, uint16_t* const timers[6]) {
  for (int t = 0; t < 6; ++t) *timers[t] = e.U16(EL_TIMERS + 2 * t);
}

// The node colour, opacity and blend byte of kinds 4 and 5.
void NodeLook(ModelObject* o, EffElement e, const uint8_t base[4], uint16_t fadeIn) {
  if (ModelData* node = o->dataList) {
    // The node's own alpha stays at 255, as the opacity goes through the object's first factor.
    node->colour[0] = base[0], node->colour[1] = base[1], node->colour[2] = base[2], node->colour[3] = 255;
    ModelDataSetMode(node, e.U8(EL_BLEND));
  }
  // With a fade-in the object starts invisible; without one an alpha of 128 starts it at about
  // 0.5.
  o->factors[0] = fadeIn != 0 ? 0.0f : base[3] / 255.0f;
}

// Clears the flags that the spawn gave through ModelVolumeSet, so it has to run after that call.
void VolumeFlags(ModelObject* o, uint32_t elementFlags) {
  if (elementFlags & EOF_KEEP_VOLUME_FLAGS) return;
  o->volume.flags = 0;
  o->flags |= OBJ_FLAG_NO_VOLUME_FLAGS;
}

void ExtraEffect(ModelObject* o, EffElement e) {
  EffSpawn(o, -1, nullptr, nullptr, e.U8(EL_OBJ_EXTRA_BANK), e.U8(EL_OBJ_EXTRA_NUMBER), 0, 0, o, nullptr);
}

// Answers false when the owner or its joint is not there, and the caller then releases the object.
// The seed is drawn for position, velocity, acceleration, rotation, spin and size in that order;
// moving one of these lines changes the look of each effect spawned from the same seed.
bool DebrisSetup(ObjEffectDebris* o, EffElement e, const EffSpawnHeader& h, uint32_t* seed, ModelObject* owner,
                 const Mtx44& base, const Vec4* offset, int modelSlot) {
  o->flags |= MODEL_DRAW_OWN_MATRIX;
  CopyWords(o, h);
  o->joint = e.U8(EL_JOINT);
  o->debrisFlags = e.U32(EL_FLAGS);
  o->position = EffSpread3(seed, e.V3(EL_POS), e.V3(EL_POS_SPREAD));
  o->vel = EffSpread3(seed, e.V3(EL_VEL), e.V3(EL_VEL_SPREAD));
  o->drag = e.F32(EL_DRAG);
  o->accel = EffSpread3(seed, e.V3(EL_ACCEL), e.V3(EL_ACCEL_SPREAD));
  o->rotation = Degrees(EffSpread3(seed, e.V3(EL_ROT), e.V3(EL_ROT_SPREAD)));
  o->spin = Degrees(EffSpread3(seed, e.V3(EL_SPIN), e.V3(EL_SPIN_SPREAD)));
  o->width = e.F32(EL_WIDTH) * kSizeScale;
  o->height = e.F32(EL_HEIGHT) * kSizeScale;
  o->scaleValue = 1.0f;
  // One draw serves width and height, so both change by the same amount.
  const float r = MathRandLcgSF(seed);
  o->width += r * e.F32(EL_SIZE_SPREAD) * kSizeScale;
  o->height += r * e.F32(EL_SIZE_SPREAD) * kSizeScale;
  o->scaleSpeed = e.F32(EL_SCALE_SPEED);
  o->scaleDamp = e.F32(EL_SCALE_DAMP);
  CopyColours(e, o->baseColor, o->color, o->colorDecay);
  // Additive wins whatever the alpha. Otherwise a starting alpha of 249 goes to the translucent
  // pass and 250 to the opaque one.
  o->drawClass = (o->debrisFlags & EOF_ADDITIVE) ? DRAW_PASS_ADDITIVE
                 : o->color[3] < 250.0f         ? DRAW_PASS_TRANSLUCENT
                                                : DRAW_PASS_OPAQUE;
  uint16_t* const timers[6] = {&o->fadeIn, &o->fadeOutDelay, &o->moveDelay, &o->scaleDelay, &o->life, &o->age};
  CopyTimers(e, timers);
  o->detachAge = e.U8(EL_DETACH);
  NodeLook(o, e, o->baseColor, o->fadeIn);
  // The model's depth follows the width, as an element has no third size.
  o->scale = Vec4{o->scaleValue * o->width, o->scaleValue * o->height, o->scaleValue * o->width, 1.0f};
  // Debris reads this word as a signed integer, where a shatter reads the same offset as a float.
  o->floorOffset = static_cast<float>(static_cast<int32_t>(e.U32(EL_OBJ_VALUE)));
  const uint32_t tint = e.U32(EL_OBJ_TINT);
  // The low byte is the grey level: 0x80 tints with 128. A word such as 0x100, with a low byte of
  // 0, switches the tint off, and a word of 0 leaves it alone.
  if (const uint8_t b = static_cast<uint8_t>(tint & 0xFF)) {
    o->greyTint[0] = o->greyTint[1] = o->greyTint[2] = b;
    o->greyTintOn = 1;
  } else if (tint != 0) {
    o->greyTintOn = 0;
  }
  // The slot is stored plus one, so 0 means no render texture and 1 means slot 0.
  if (const uint32_t slot = e.U32(EL_OBJ_RENDER_TEX)) EffObjectUseRenderTexture(static_cast<int>(slot) - 1, o);
  for (int i = 0; i < 3; ++i) o->bounce[i] = e.F32(EL_OBJ_FACTORS + 4 * i) * kFactorScale;
  VolumeFlags(o, o->debrisFlags);
  if (o->debrisFlags & EOF_NO_CULL) o->noCull = 1;

  // The world is the default frame. It stays for the matrix joint and the screen joints; only
  // debris that follows a part replaces it.
  o->frame = EffWorldFrame();
  if (o->joint == EFF_JOINT_MATRIX) {
    // Position and rotation are both carried through the base matrix here, so the object can live
    // in the world frame from now on.
    MtxApplyPoint(&base, &o->position, &o->position);
    o->position.w = 1.0f;
    Mtx44 r, turned;
    MtxMakeRotXYZ(&r, &o->rotation);
    MtxMul(&base, &r, &turned);
    MtxToEulerXYZ(&turned, &o->rotation);
  } else if (o->joint < EFF_JOINT_SCREEN_FIRST) {
    if (!owner || owner->partCount <= o->joint) return false;
    FrameObject* part = ModelGetPart(owner, o->joint);
    if (!part) return false;
    if (o->debrisFlags & EOF_WORLD_ONCE) {
      // The placement is worked into the position and no owner is recorded, so later movement of
      // the owner has no effect.
      const Mtx44 m = EffOwnerPlacement(owner, part, e.V3(EL_POS));
      MtxApplyPoint(&m, &o->position, &o->position);
      o->position.w = 1.0f;
    } else {
      // Debris that follows its part keeps the owner with its serial, and is the only case that
      // takes the caller's offset.
      o->owner = owner;
      o->ownerSerial = owner->slotSerial;
      o->frame = part;
      if (offset) o->position.x += offset->x, o->position.y += offset->y, o->position.z += offset->z;
    }
  }
  if (o->debrisFlags & EOF_EXTRA_EFFECT) ExtraEffect(o, e);
  // Models borrowed from a set object come with slot -1 and so have no motion to look up.
  if ((o->debrisFlags & EOF_MOTION) && modelSlot >= 0) {
    const uint8_t* motion = nullptr;
    uint32_t length = 0;
    // When the motion is absent or cannot be bound, the debris still spawns, only without it.
    if (EffModelMotionGet(modelSlot, e.U8(EL_OBJ_MOTION), &motion, &length) &&
        MotionDataBind(&o->motionData, motion, length, "effect debris motion"))
      MotSet(o, &o->motion, &o->motionData, nullptr, 0, e.U8(EL_OBJ_MOTION_MODE) == 1 ? MOT_PLAY_LOOP : 0, 0);
    if (o->dataList && o->dataList->drawModel) o->drawModel = o->dataList->drawModel;
  }
  // The first Move comes last, once the fields above are filled.
  o->Move();
  return true;
}

bool ShatterSetup(ObjShatter* o, EffElement e, const EffSpawnHeader& h, uint32_t* seed, ModelObject* owner,
                  const Mtx44& base) {
  CopyWords(o, h);
  o->elementFlags = e.U32(EL_FLAGS);
  // The seed is kept as it stood before this setup's own draws.
  o->seed = *seed;
  o->position = EffSpread3(seed, e.V3(EL_POS), e.V3(EL_POS_SPREAD));
  o->rotation = Degrees(EffSpread3(seed, e.V3(EL_ROT), e.V3(EL_ROT_SPREAD)));
  // Adds the angles of the owner's first part to the element's own, axis by axis; an owner without
  // parts adds nothing.
  if ((o->elementFlags & EOF_OWNER_ROTATION) && owner && owner->parts) {
    Vec4 angles;
    MtxToEulerXYZ(&owner->parts->world, &angles);
    o->rotation.x += angles.x, o->rotation.y += angles.y, o->rotation.z += angles.z;
  }
  if (o->elementFlags & EOF_NO_CULL) o->noCull = 1;
  o->spin = Degrees(EffSpread3(seed, e.V3(EL_SPIN), e.V3(EL_SPIN_SPREAD)));
  const float r = MathRandLcgSF(seed);
  o->widthFactor = e.F32(EL_WIDTH) * kSizeScale + r * e.F32(EL_SIZE_SPREAD);
  o->heightFactor = e.F32(EL_HEIGHT) * kSizeScale + r * e.F32(EL_SIZE_SPREAD);
  o->scaleValue = 1.0f;
  o->scaleSpeed = e.F32(EL_SCALE_SPEED);
  o->scaleAccel = e.F32(EL_SCALE_DAMP);
  CopyColours(e, o->baseColor, o->color, o->colorMul);
  // Without the additive flag the draw class stays as the spawn function left it, which may be the
  // lookup pass.
  if (o->elementFlags & EOF_ADDITIVE) o->drawClass = DRAW_PASS_ADDITIVE;
  uint16_t* const timers[6] = {&o->fadeIn, &o->hold, &o->spare, &o->scaleStart, &o->life, &o->frameCounter};
  CopyTimers(e, timers);
  NodeLook(o, e, o->baseColor, o->fadeIn);
  VolumeFlags(o, o->elementFlags);
  const Vec4 centre = EffSpread3(seed, e.V3(EL_OBJ_CENTRE), e.V3(EL_OBJ_CENTRE_SPREAD));
  o->centreOffset = Vec4{centre.x, centre.y, centre.z, 0.0f};
  for (int i = 0; i < 4; ++i) o->settings[i] = e.U8(EL_OBJ_SHATTER + i);
  // A gravity of 10 in the element becomes -1, a downward pull.
  o->gravity = e.F32(EL_OBJ_GRAVITY) * -0.1f;
  // The element gives the loss in thousandths, and the object keeps what remains: 50 becomes a
  // factor of 0.95.
  o->damping = 1.0f - e.F32(EL_OBJ_DAMPING) * 0.001f;
  o->floorOffset = e.F32(EL_OBJ_VALUE);
  o->bounce[0] = e.F32(EL_OBJ_FACTORS) * kFactorScale;
  o->bounce[1] = e.F32(EL_OBJ_FACTORS + 4) * kFactorScale;
  const uint8_t joint = e.U8(EL_JOINT);
  // A world joint applies no frame, the joints from the first screen joint up use the caller's
  // base matrix, and lower ones need an owner that has that part.
  if (joint != EFF_JOINT_WORLD) {
    if (joint >= EFF_JOINT_SCREEN_FIRST) {
      ObjShatterApplyFrame(o, base);
    } else {
      if (!owner || owner->partCount <= joint) return false;
      FrameObject* part = ModelGetPart(owner, joint);
      if (!part) return false;
      ObjShatterApplyFrame(o, (o->elementFlags & EOF_WORLD_ONCE) ? EffOwnerPlacement(owner, part, Vec4{0, 0, 0, 1})
                                                                 : part->world);
    }
  }
  // Update runs while the ready flag is still clear, and Move only after it is set; keep the two
  // on their sides of that line.
  o->Update();
  if (o->elementFlags & EOF_EXTRA_EFFECT) ExtraEffect(o, e);
  if (const uint8_t slot = e.U8(EL_OBJ_SHATTER_TEX)) EffObjectUseRenderTexture(slot - 1, o);
  o->flags |= OBJ_FLAG_SHATTER_READY;
  o->Move();
  return true;
}

bool BoxSetup(ObjRigidBox* o, EffElement e, const EffSpawnHeader& h, uint32_t* seed, int modelSlot) {
  o->flags |= OBJ_FLAG_EFFECT_BOX;
  CopyWords(o, h);
  o->centre = EffSpread3(seed, e.V3(EL_POS), e.V3(EL_POS_SPREAD));
  o->centre.y += 0.0001f;
  // Taken after the small lift, so that both centres agree at the start.
  o->prevCentre = o->centre;
  MtxUnit(&o->orientation);
  o->bodyAngularVelocity = EffSpread3(seed, e.V3(EL_SPIN), e.V3(EL_SPIN_SPREAD));
  // A size of 0 or less would make a box of no mass, which the motion divides by: 1 at least.
  for (int i = 0; i < 3; ++i) o->size[i] = std::max(e.F32(EL_OBJ_BOX + 4 * i) * 100.0f + 250.0f, 1.0f);
  const float x = o->size[0], y = o->size[1], z = o->size[2];
  // An element size of 7.5 on each axis makes a side of 7.5 * 100 + 250 = 1000, and such a box has
  // a mass equal to kEffBoxDensity, as 1e9 * 1e-9 is 1.
  o->mass = x * y * z * kEffBoxDensity * 1e-9f;
  const Vec4 v = EffSpread3(seed, e.V3(EL_VEL), e.V3(EL_VEL_SPREAD));
  const float k = o->mass * 100.0f;
  // The field holds the velocity times the mass times 100, not a plain velocity, so a heavier box
  // gets larger values for the same element.
  o->linearVelocity = Vec4{v.x * k, v.y * k, v.z * k, 0.0f};
  const float m = o->mass * kEffBoxInertiaScale / 12.0f;
  // The moments of a solid box about its centre: for each axis the squares of the other two sides,
  // times a twelfth of the scaled mass.
  o->inertia[0] = (y * y + z * z) * m, o->inertia[1] = (z * z + x * x) * m, o->inertia[2] = (y * y + x * x) * m;
  // Two model slots are drawn smaller than the rest: a side of 1000 gives a draw scale of 10, but
  // 5 for slot 33 and 0.5 for slot 124.
  const float drawScale = modelSlot == kSmallBoxSlot ? 0.05f : modelSlot == kHalfBoxSlot ? 0.5f : 1.0f;
  for (int i = 0; i < 3; ++i) o->drawScale[i] = o->size[i] * 0.01f * drawScale;
  o->Move();
  return true;
}

// The model of an element: a debris-model slot, or (kind 252) a set object's.
struct ModelSource {
  uint8_t* model = nullptr;
  uint32_t modelLength = 0;
  uint8_t* textures = nullptr;
  uint32_t textureLength = 0;
  const char* name = nullptr;
  int slot = -1;
};

bool FindModel(EffElement e, ModelSource* out) {
  // The same byte is a set object's number for one kind and a debris-model slot for the others.
  const uint8_t byte = e.U8(EL_TEXTURE);
  if (e.Kind() == EFF_KIND_SET_OBJECT) {
    const ModelObject* set = SetObjGetRaw(byte);
    if (!set || !set->dataList) return false;
    // The source points at the set object's own model and texture bytes; nothing is copied here.
    const ModelData& d = *set->dataList;
    *out = ModelSource{d.block, d.blockLength, d.textures, d.textureLength, nullptr, -1};
    return true;
  }
  const EffModelSlot* s = nullptr;
  const char* name = nullptr;
  if (!EffModelGetAll(byte, &s, &name)) return false;
  *out = ModelSource{s->model, s->modelLength, s->textures, s->textureLength, name, byte};
  return true;
}

void CopyTagTint(ObjEffectBase* o, const void* tag) {
  // The tag is an untyped pointer, so it must lie in the pool before it is read. It must then be
  // live and of an effect kind before the cast to ObjEffectBase holds.
  if (!tag || !g_RoomObjectPool || !g_RoomObjectPool->Holds(tag)) return;
  const auto* slot = static_cast<const BaseObject*>(tag);
  if (!UnitIsLive(slot)) return;
  const auto* unit = static_cast<const ModelObject*>(slot);
  if (!ObjEffectBase::IsEffectKind(unit->id)) return;
  const auto* from = static_cast<const ObjEffectBase*>(unit);
  if (!from->greyTintOn) return;
  for (int c = 0; c < 3; ++c) o->greyTint[c] = from->greyTint[c];
  // A black tint counts as none, so copying one leaves the tint switched off.
  o->greyTintOn = (o->greyTint[0] | o->greyTint[1] | o->greyTint[2]) != 0;
}

// Goes through the slots by index over the whole capacity, so releasing an object does not disturb
// the walk.
template <typename Test>
void ReleaseWhere(Test&& test) {
  if (!g_RoomObjectPool) return;
  for (uint32_t i = 0, n = g_RoomObjectPool->Capacity(); i < n; ++i) {
    BaseObject* slot = g_RoomObjectPool->UnitAt(i);
    if (!UnitIsLive(slot)) continue;  // a free slot holds a plain BaseObject
    auto* unit = static_cast<ModelObject*>(slot);
    if (ObjEffectBase::IsEffectKind(unit->id) && test(*static_cast<ObjEffectBase*>(unit))) Release(unit);
  }
}

}  // namespace

ModelObject* EffObjectSpawnElement(EffElement e, const EffSpawnHeader& h, uint32_t* seed, ModelObject* owner,
                                   const Mtx44& base, const Vec4* offset) {
  // A nonzero owner byte replaces the caller's owner with set object number byte - 1, and nothing
  // spawns if that object is absent. The event-actors bit turns this off and keeps the owner
  // passed in.
  if (!(h.effId & EFFID_EVENT_ACTORS) && e.U8(EL_OWNER) != 0 && !(owner = SetObjGet(e.U8(EL_OWNER) - 1)))
    return nullptr;
  ModelSource source;
  if (!FindModel(e, &source)) return nullptr;
  static constexpr uint8_t kKinds[4] = {OBJ_KIND_EFFECT_DEBRIS, OBJ_KIND_SHATTER, OBJ_KIND_RIGID_BOX,
                                        OBJ_KIND_EFFECT_DEBRIS};  // element kinds 255, 254, 253, 252
  // Kind 255 picks entry 0 and 253 picks entry 2, the rigid box. The element's kind must be 252 to
  // 255, as the index is not tested.
  const uint8_t kind = kKinds[EFF_KIND_DEBRIS - e.Kind()];
  // From here on each failing path has to release the object before it returns.
  ModelObject* o = CreateFromEnd(kind);
  if (!o) return nullptr;
  if (!ModelSetData(o, source.model, source.modelLength, source.textures, source.textureLength)) {
    Release(o);
    return nullptr;
  }
  if (source.name) ModelPmdAttach(source.name, o, nullptr, MODEL_PMD_CLASS_ROOM);
  const uint32_t elementFlags = e.U32(EL_FLAGS);
  // Bit 0x10 is always set; with both volume flags the value is 0x1C.
  const uint8_t volumeFlags = static_cast<uint8_t>(0x10 | ((elementFlags & EOF_VOLUME_A) ? 0x4 : 0) |
                                                   ((elementFlags & EOF_VOLUME_B) ? 0x8 : 0));
  if (e.Kind() == EFF_KIND_SET_OBJECT) {
    char name[32];
    if (EffScreenModelName(g_SystemWork->game.currentRoom, e.U8(EL_TEXTURE), name, sizeof name))
      ModelPmdAttach(name, o, nullptr, MODEL_PMD_CLASS_ROOM);
    o->drawClass = DRAW_PASS_ADDITIVE;
    // The volume is taken from the model's bounds: -100 to 300 on an axis gives a size of 400 and
    // a centre of 100.
    const Vec4 size{o->dataList->bounds[1].x - o->dataList->bounds[0].x, o->dataList->bounds[1].y - o->dataList->bounds[0].y,
                    o->dataList->bounds[1].z - o->dataList->bounds[0].z, 0.0f};
    const Vec4 centre{(o->dataList->bounds[0].x + o->dataList->bounds[1].x) / 2,
                      (o->dataList->bounds[0].y + o->dataList->bounds[1].y) / 2,
                      (o->dataList->bounds[0].z + o->dataList->bounds[1].z) / 2, 1.0f};
    ModelVolumeSet(&o->volume, 2, 1, &centre, &size, volumeFlags);
  } else {
    if (e.Kind() == EFF_KIND_DEBRIS && (source.slot == kBrightSlots[0] || source.slot == kBrightSlots[1]))
      o->lightClass = kBrightLight;
    if (h.effId & EFFID_HIDE_IN_LOOKUP) o->drawClass = DRAW_PASS_LOOKUP;
    const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 0.0f};
    ModelVolumeSet(&o->volume, 0, 1, &centre, &size, volumeFlags);
  }
  // The kill functions and CopyTagTint recognise effect objects by this id.
  o->id = kind;
  bool made = false;
  switch (kind) {
    case OBJ_KIND_EFFECT_DEBRIS:
      made = DebrisSetup(static_cast<ObjEffectDebris*>(o), e, h, seed, owner, base, offset, source.slot);
      break;
    case OBJ_KIND_SHATTER: made = ShatterSetup(static_cast<ObjShatter*>(o), e, h, seed, owner, base); break;
    default: made = BoxSetup(static_cast<ObjRigidBox*>(o), e, h, seed, source.slot); break;
  }
  if (!made) {
    Release(o);
    return nullptr;
  }
  if (h.effId & EFFID_PAUSE_RUN) o->SetPauseRun(1);
  // Runs after the setup, so a tint on the tagged object replaces the one the element gave.
  CopyTagTint(static_cast<ObjEffectBase*>(o), h.tag);
  return o;
}

// Makes debris from a model without any element, so what a setup would read is given neutral
// values: white, opaque, scale 1, no drag and the world frame. A null position or rotation leaves
// the new object's own value.
ObjEffectDebris* EffObjectFromModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                    const Vec4* position, const Vec4* rotation, const char* fileName) {
  auto* o = static_cast<ObjEffectDebris*>(CreateFromEnd(OBJ_KIND_EFFECT_DEBRIS));
  if (!o) return nullptr;
  if (!ModelSetData(o, model, modelLength, textures, textureLength)) {
    Release(o);
    return nullptr;
  }
  if (fileName) ModelPmdAttach(fileName, o, nullptr, MODEL_PMD_CLASS_ROOM);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 0.0f};
  ModelVolumeSet(&o->volume, 0, 1, &centre, &size, 0x10);
  o->id = OBJ_KIND_EFFECT_DEBRIS;
  o->SetPauseRun(1);
  o->flags |= MODEL_DRAW_OWN_MATRIX;
  o->effId = EFFID_PAUSE_RUN;
  o->joint = 0;
  o->debrisFlags = 0;
  if (position) o->position = *position;
  if (rotation) o->rotation = *rotation;
  o->drag = 0.0f;
  for (int c = 0; c < 4; ++c) o->baseColor[c] = 255, o->color[c] = 255.0f, o->colorDecay[c] = 1.0f;
  o->width = o->height = o->scaleValue = 1.0f;
  o->drawClass = DRAW_PASS_PLAIN;
  if (ModelData* node = o->dataList) node->colour[0] = node->colour[1] = node->colour[2] = node->colour[3] = 255;
  o->factors[0] = 1.0f;
  o->frame = EffWorldFrame();
  o->Move();
  return o;
}

bool EffScreenModelName(uint16_t room, uint8_t byte, char* out, uint32_t size) {
  if (room != kScreenModelRoom) return false;
  // The subtraction wraps within a byte: 112 gives 'a', 125 gives 13 mod 11 = 2 and so 'c', and
  // 100 wraps to 244, which is also 'c'. The buffer is written only when the answer is true.
  const char letter = kScreenModelLetters[static_cast<uint8_t>(byte - kScreenModelFirst) % 11];
  if (!letter) return false;
  std::snprintf(out, size, "xScr\\r333\\r333%c.pmd", letter);
  return true;
}

uint32_t EffKillObjects(uint32_t effId, uint32_t group, const void* tag) {
  ReleaseWhere([&](const ObjEffectBase& o) { return EffKillMatches(o.effId, o.group, o.tag, effId, group, tag); });
  // The answer is the pool's capacity, not the number of objects released.
  return g_RoomObjectPool ? g_RoomObjectPool->Capacity() : 0;
}

void EffKillAllObjects() {
  ReleaseWhere([](const ObjEffectBase& o) { return !EffKillAllSpares(o.effId); });
}

// Unlike EffKillAllObjects this spares no effect id: each effect object on the live list is
// released.
void EffKillListedObjects() {
  if (!g_RoomObjectPool) return;
  for (BaseObject* unit = g_RoomObjectPool->LiveHead(); unit;) {
    // Read before the release, which may take the object off the list.
    BaseObject* next = unit->next;
    auto* o = static_cast<ModelObject*>(unit);
    if (ObjEffectBase::IsEffectKind(o->id)) Release(o);
    unit = next;
  }
}

void EffObjectUseRenderTexture(int slot, ObjEffectBase* o) {
  const RenderTexSlot* s = RenderTexSlotGet(slot);
  // Nothing changes unless the slot is active and the object has model data. The test also comes
  // before the slot number is used as an index below.
  if (!s || !s->active || !o || !o->dataList) return;
  // Objects that use the same slot share one record, which is rewritten here with the slot's
  // present id.
  uint8_t* look = g_lookRecords[slot];
  look[0] = 1, look[1] = look[2] = look[3] = 0, look[4] = RENDER_TEX_ANY_TEXTURE, look[5] = s->id;
  ModelDataSetMatOverride(o->dataList, look, sizeof g_lookRecords[slot]);
  ModelDataSetAlpha(o->dataList, 255);
  o->renderLook[0] = 1, o->renderLook[1] = 15, o->renderLook[2] = 180;
}
