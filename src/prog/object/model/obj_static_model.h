// Kind 0, ObjStaticModel: a prop placed at a point by enemies, character modules and room scripts. It
// can play one motion, be given a collision body that keeps it out of walls and on the floor, and be
// pinned to a joint of another unit, which it then follows (without that joint's scale) until the
// unit goes; it is released on its next Move after that.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"

struct MotionData;
struct MotFrameTable;

class ObjStaticModel : public RoomObject {
 public:
  void Move() override;

  const MotionData* motionData = nullptr;  // the last ObjSetMotion
  const MotFrameTable* keyTable = nullptr;
  uint32_t playFlags = 0;
  UnitRef<ModelObject> owner;  // the unit followed (its slot serial kept)
  int32_t joint = 0;
};

// A static model from the front of ObjPool with the model data bound, no background collision or
// unit push, a 3000 by 3000 volume, at the position and rotation (zero when null); null when the pool
// is full or the data are refused.
ObjStaticModel* ObjCreateModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                               const Vec4* position, const Vec4* rotation);
// Pins a static model to the owner's joint and stops its motion; anything else is ignored. Answers the
// object.
ModelObject* ObjSetOwner(ModelObject* object, ModelObject* owner, int joint);
// Remembers the motion and starts it at once (no blend, the low 16 bits of the play flags, frame 0).
void ObjSetMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags, const MotFrameTable* keys);
// A collision body of the size that collides with the room (background on, unit push off).
void ObjStaticSetCollision(ModelObject* object, float size);
// The object as a live static model, or null.
ObjStaticModel* ObjAsStaticModel(ModelObject* object);
