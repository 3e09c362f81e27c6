// ObjMotionProp, room-object kind 57: a prop that plays one stored motion when told to, once, and
// otherwise stands with its matrices kept.
#pragma once

#include <cstdint>

#include "prog/object/kit/obj_kit.h"

class ObjMotionProp : public RoomObject {
 public:
  static constexpr uint8_t kKind = 57;
  void Move() override;
  MotionData stored{};
};

ObjMotionProp* ObjMotionPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation);
void ObjMotionPropSetMotion(ModelObject* prop, const ObjBlock& motion);
void ObjMotionPropStart(ModelObject* prop);
