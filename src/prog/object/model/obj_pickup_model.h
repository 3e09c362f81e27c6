// Kind 25, ObjPickupModel: the model of an item lying in the room, made by the item areas, drawn by
// the item's own model file.
#pragma once

#include <cstdint>

#include "prog/object/pool/room_object.h"

class ObjPickupModel : public RoomObject {
 public:
  // Placed by its own matrix.
  ObjPickupModel();
  // Its matrix and parts.
  void Move() override;
};

// A pickup model of the item from the front of ObjPool: the model data bound, the drawing model
// "XFile\Obj\id\idm%03x.pmd" of the item (or, when that cannot be loaded and for the items that
// have only one, "XFile\Obj\item\itm%02x.pmd" of its low byte), running in the world pause, with a
// 500 by 500 volume, at the position and rotation. Null when the pool is full or the data are refused.
ObjPickupModel* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                     uint32_t textureLength, const Vec4* position, const Vec4* rotation);
