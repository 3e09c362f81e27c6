// What the hovering types share: the bobbing of a hovering body, the turn toward a point by a share
// of the angle, a joint's angle stepped toward a goal, the world point of a joint and of a point in a
// joint's frame, and the carried missiles' room objects.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_blocks.h"

// The bob of a hovering body: each phase moves by its rate and the position by sin(phase) times the
// amplitude on its axis.
struct EmBob {
  float phase[3] = {};
  float rate[3] = {};
};
void EmBobStep(EmBob* bob, Vec4* position, float ax, float ay, float az);

// The unit's yaw turned toward a point by `share` of the angle, at most `max`; the signed angle that
// was left before the turn.
float EmTurnShareTo(EnemyBase* unit, const Vec4& point, float share, float max);

// Joint n's rotation on one axis (0 x, 1 y, 2 z) moved by `delta` and wrapped; nothing without the joint.
void EmJointTurn(EnemyBase* unit, int joint, int axis, float delta);
// Joint n's rotation on the axis stepped toward `goal` by at most `step`, then held within
// +-limit and wrapped; nothing without the joint.
void EmJointStepTo(EnemyBase* unit, int joint, int axis, float goal, float step, float limit);
float EmJointAngle(EnemyBase* unit, int joint, int axis);
// The world place of joint n (the unit's position without it), and of a point in its frame.
Vec4 EmJointAt(EnemyBase* unit, int joint);
Vec4 EmJointPoint(EnemyBase* unit, int joint, const Vec4& local);

// A missile (kind 0) or charge (kind 1) of the room objects from two package slots at an offset with
// no rotation, held on the owner's joint; null when the slots are missing or no object is free.
ModelObject* EmMissileMake(EnemyBase* owner, uint32_t meshSlot, uint32_t textureSlot, const Vec4* offset, int kind,
                           int joint);
