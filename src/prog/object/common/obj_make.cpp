/*
 * Gives a new room object its model data, then its volume and starting pose. A caller must stop
 * using the object once ObjBind returns false.
 */
#include "prog/object/common/obj_make.h"

#include "prog/object/common/obj_cast.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"

bool ObjBind(ModelObject* o, uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength) {
  if (ModelSetData(o, model, modelLength, textures, textureLength)) return true;
  ObjReleaseOwn(o);
  return false;
}

void ObjSetUp(ModelObject* o, const Vec4& volumeSize, uint8_t volumeFlags, const Vec4* position,
              const Vec4* rotation) {
  o->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&o->volume, 0, 1, &centre, &volumeSize, volumeFlags);
  // The w component is forced to 1 whatever the caller's holds.
  o->position = position ? Vec4{position->x, position->y, position->z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  // Equal positions keep the first movement sweep from starting at a stale place.
  o->prevPosition = o->position;
  o->rotation = rotation ? *rotation : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}
