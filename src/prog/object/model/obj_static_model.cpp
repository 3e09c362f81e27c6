/*
 * Steps placed props and serves the calls that configure them. Move takes the matrix from the
 * motion or the own transform, replaces it by the owner's joint frame when pinned, then finishes
 * the parts and steps collision last. Owner, motion and collision body are optional and are set
 * after ObjCreateModel; those setters leave objects of another kind untouched.
 */
#include "prog/object/model/obj_static_model.h"

#include <bit>

#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr Vec4 kVolume{3000.0f, 3000.0f, 0.0f, 0.0f};
constexpr float kBodyValueScale = 0.8f;
constexpr uint16_t kBodyFlags = 0x2000;
constexpr uint16_t kBodyChangeFrames = 10;

}  // namespace

void ObjStaticModel::Move() {
  if (motion.data)
    MotUpdate(this);
  else
    CalcMatrix();
  // A model that was never pinned holds no reference and stays; one whose owner has gone is
  // released, and the return keeps the rest of Move off the released object.
  if (owner.Held() && !owner.Get()) {
    ObjReleaseOwn(this);
    return;
  }
  if (ModelObject* unit = owner.Get(); unit && unit->parts) {
    ObjPlaceInFrame(this, ObjJointFrame(unit, joint, true));
    if (unit->volume.flags & OBJ_VOLUME_HELD) {
      volume.flags |= OBJ_VOLUME_HELD;
      // Neither flag is changed back here when the owner stops being held.
      volume.flags &= static_cast<uint8_t>(~OBJ_VOLUME_STATIC);
    }
  }
  if (!motion.data) ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
}

ObjStaticModel* ObjCreateModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                               const Vec4* position, const Vec4* rotation) {
  auto* o = static_cast<ObjStaticModel*>(g_ObjPool.Create(OBJ_KIND_STATIC_MODEL));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  ObjSetUp(o, kVolume, OBJ_VOLUME_STATIC, position, rotation);
  // A new model must start unpinned, or the owner test in Move could release it at once.
  o->owner.Clear();
  o->joint = 0;
  return o;
}

ObjStaticModel* ObjAsStaticModel(ModelObject* object) { return ObjAs<ObjStaticModel>(object, OBJ_KIND_STATIC_MODEL); }

ModelObject* ObjSetOwner(ModelObject* object, ModelObject* owner, int joint) {
  ObjStaticModel* o = ObjAsStaticModel(object);
  if (!o) return object;
  o->owner.Set(owner);
  o->joint = joint;
  // With no motion data, Move uses CalcMatrix and works out the parts after the joint placing. A
  // pinned model that should play a motion needs ObjSetMotion after this call.
  o->motion.data = nullptr;
  return object;
}

void ObjSetMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags, const MotFrameTable* keys) {
  ObjStaticModel* o = ObjAsStaticModel(object);
  if (!o) return;
  o->motionData = motion;
  o->playFlags = playFlags;
  o->keyTable = keys;
  MotSet(o, &o->motion, motion, keys, 0, playFlags & 0xFFFFu, 0);
}

// A size of 100 passes 100 for both dimensions and 100 * 0.8 = 80 for the scaled value.
void ObjStaticSetCollision(ModelObject* object, float size) {
  ObjStaticModel* o = ObjAsStaticModel(object);
  if (!o) return;
  // The body's word holds the size's bits.
  HitBodyInit(&o->body, 0.0f, 0.0f, 0.0f, size, size, std::bit_cast<int32_t>(size), size * kBodyValueScale, 1, kBodyFlags,
              kBodyChangeFrames);
  // Changed after HitBodyInit, so that its own set-up of the body cannot undo them.
  o->body.flags |= HIT_BODY_BACKGROUND;
  o->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
}
