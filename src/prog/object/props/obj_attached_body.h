// ObjAttachedBody, room-object kind 32: an invisible collision body that follows a joint (mode 0) or
// the frame (mode 1) of the character it belongs to, so that hits and pushes can be tested against a
// place on a large enemy. It goes with its owner. Its model and textures are the core package's
// invisible companion model (slots 7 and 8); it is never drawn.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"

enum : uint8_t { ATTACHED_FOLLOW_JOINT = 0, ATTACHED_FOLLOW_FRAME = 1 };

class ObjAttachedBody : public RoomObject {
 public:
  static constexpr uint8_t kKind = 32;
  void Move() override;

  uint8_t mode = ATTACHED_FOLLOW_JOINT;
  UnitRef<ModelObject> owner;
  int32_t joint = 0;
  Vec4 offset{0, 0, 0, 1};
};

ObjAttachedBody* ObjCreateAttached(ModelObject* owner, int joint, const Vec4* offset, float radius, float height,
                                   int mode);
