/*
 * Keeps a hidden collision body at a place on its owner. Creation sets up volume and body, and
 * Move then follows the owner and steps the body until the owner is gone.
 */
#include "prog/object/props/obj_attached_body.h"

#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"  // PlacementData
#include "prog/world/model/model_data.h"

namespace {

// A joint point that lies less than this above the owner is brought down to the owner's height.
constexpr float kLowReach = 2000.0f;

}  // namespace

void ObjAttachedBody::Move() {
  ModelObject* o = owner.Get();
  if (!o) {
    ObjRelease(&g_ObjPool, this);
    return;
  }
  if (mode == ATTACHED_FOLLOW_JOINT) {
    position = ObjJointPoint(o, joint, offset);
    // With the owner at height 0, a joint at 1500 gives a body at 0, while one at 2500 keeps its
    // height.
    if (o->position.y + kLowReach > position.y) position.y = o->position.y;
  } else {
    Vec4 at;
    const Vec4 local{offset.x, offset.y, offset.z, 1.0f};
    MtxApplyPoint(&o->world, &local, &at);
    position = Vec4{at.x, at.y, at.z, 1.0f};
  }
  // Copies just the push bit from the owner, so the body pushes when its owner does and keeps its
  // other flags.
  body.flags = static_cast<uint16_t>((body.flags & ~HIT_BODY_PUSH) | (o->body.flags & HIT_BODY_PUSH));
  Update();
  HitBodyStep(&body);
}

ObjAttachedBody* ObjCreateAttached(ModelObject* owner, int joint, const Vec4* offset, float radius, float height,
                                   int mode) {
  auto* a = ObjMakeAs<ObjAttachedBody>(ObjDummyModel(), nullptr, nullptr);
  if (!a) return nullptr;
  ObjVolume(a, 0, 1000.0f, 1000.0f, 0.0f, OBJ_VOLUME_16);
  HitBodyInit(&a->body, 0.0f, 0.0f, 0.0f, radius, radius, static_cast<int32_t>(radius), height, 0, OBJ_BODY_FLAG_2000, 10);
  a->body.flags &= ~HIT_BODY_BACKGROUND;
  HitBodySetMode(&a->body, 1);
  ObjShow(a, false);
  a->owner.Set(owner);
  a->joint = joint;
  a->offset = offset ? *offset : Vec4{0, 0, 0, 1};
  a->offset.w = 1.0f;
  a->mode = static_cast<uint8_t>(mode);
  // Places the body at once instead of leaving it at the origin until its first frame.
  a->Move();
  return a;
}
