/*
 * Moves units and their joints by small steps, and makes the missiles they carry. The functions
 * write straight into the unit's position or rotation and wrap each angle they store. Joints are
 * looked up by number on every call, and a missing one means no change, a zero angle or the unit's
 * own frame.
 */
#include "prog/em/em_flyer.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

void EmBobStep(EmBob* bob, Vec4* position, float ax, float ay, float az) {
  for (int i = 0; i < 3; ++i) bob->phase[i] = MathWrapAngle(bob->phase[i] + bob->rate[i]);
  position->x += std::sin(bob->phase[0]) * ax;
  position->y += std::sin(bob->phase[1]) * ay;
  position->z += std::sin(bob->phase[2]) * az;
}

float EmTurnShareTo(EnemyBase* u, const Vec4& point, float share, float max) {
  const float angle = MathYawDelta(&u->position, &point, u->rotation.y);
  // With 1.0 left, share 0.1 and max 0.05 the yaw turns by 0.05, yet 1.0 is returned. max must not
  // be negative, as std::clamp needs ordered bounds.
  u->rotation.y = MathWrapAngle(u->rotation.y + std::clamp(angle * share, -max, max));
  return angle;
}

namespace {
float& Axis(ModelPart* p, int axis) { return axis == 0 ? p->rotation.x : axis == 1 ? p->rotation.y : p->rotation.z; }
}  // namespace

void EmJointTurn(EnemyBase* u, int joint, int axis, float delta) {
  if (ModelPart* p = ModelGetJoint(u, joint)) Axis(p, axis) = MathWrapAngle(Axis(p, axis) + delta);
}

void EmJointStepTo(EnemyBase* u, int joint, int axis, float goal, float step, float limit) {
  ModelPart* p = ModelGetJoint(u, joint);
  if (!p) return;
  float& a = Axis(p, axis);
  // The limit is applied after the step, so a goal beyond it leaves the joint resting at the
  // limit.
  a = MathWrapAngle(std::clamp(MathAngleStep(a, goal, step), -limit, limit));
}

float EmJointAngle(EnemyBase* u, int joint, int axis) {
  ModelPart* p = ModelGetJoint(u, joint);
  return p ? Axis(p, axis) : 0.0f;
}

Vec4 EmJointAt(EnemyBase* u, int joint) {
  const ModelPart* p = ModelGetJoint(u, joint);
  return p ? p->jointWorld : u->position;
}

Vec4 EmJointPoint(EnemyBase* u, int joint, const Vec4& local) {
  const ModelPart* p = ModelGetJoint(u, joint);
  const Vec4 l{local.x, local.y, local.z, 1.0f};
  Vec4 out;
  MtxApplyPoint(p ? &p->world : &u->world, &l, &out);
  out.w = 1.0f;
  return out;
}

ModelObject* EmMissileMake(EnemyBase* owner, uint32_t meshSlot, uint32_t textureSlot, const Vec4* offset, int kind,
                           int joint) {
  const EmBlock mesh = EmPackSlot(owner, meshSlot), texture = EmPackSlot(owner, textureSlot);
  // Both blocks are checked before the port is asked, so no object is made from half a pair.
  if (!mesh || !texture) return nullptr;
  EmObjectPort& objects = EmObjectPortGet();
  ModelObject* missile = objects.ObjMissileCreate(mesh, texture, offset, nullptr, kind);
  if (missile) objects.ObjMissileAttach(missile, owner, joint);
  return missile;
}
