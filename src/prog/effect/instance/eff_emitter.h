// The child instance types with a role: the emitter (type 0) that sheds a burst of particles every few
// frames, with sizes, speeds, alphas and intervals that change over its life; the path emitter (type
// 2) that places them on a curve; and the lens flare (type 1), a row of screen-space pieces from a
// light toward the screen centre. Each has a start (from its element) and a move.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/instance/eff_instance.h"

class ModelObject;
struct CurvePath;

// What a sequence hands a child at its start.
struct EffChildPlace {
  ModelObject* owner;
  int joint;
  const Mtx44* matrix;
  const Vec4* offset;
  const Vec4* rotation;
  bool positionGiven;
  const uint8_t* definition;
};

int EffEmitterStart(EffInstance* child, EffElement element, const EffChildPlace& place);
int EffPathEmitterStart(EffInstance* child, EffElement element, const EffChildPlace& place);
int EffFlareStart(EffInstance* child, EffElement element, const EffChildPlace& place);
void EffEmitterMove(EffInstance* instance);
void EffPathEmitterMove(EffInstance* instance);
void EffFlareMove(EffInstance* instance);

// Curves of the effect data: bound by (bank, number) (false when absent or refused), and a point at
// time t, owner-bound where keys name joints and there is an owner (false outside [0, end time));
// the key cursor is the caller's, kept between calls.
bool EffCurveBind(int bank, int number, CurvePath* path);
bool EffCurvePoint(const CurvePath& path, ModelObject* owner, float t, uint16_t* key, Vec4* out);

// Whether the owner (set) has gone or its slot holds another unit now.
bool EffOwnerGone(const EffInstance* instance);
// The instance's place at its owner's joint (rotation = its own + the owner's; position = the joint's
// + the offset turned by it) into matrix and world position; false when the owner or the joint is
// missing.
bool EffPlaceAtJoint(const EffInstance* instance, int joint, const Vec4& offset, const Vec4& rotation, Mtx44* matrix,
                     Vec4* worldPos);
