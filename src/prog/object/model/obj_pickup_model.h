// Kind 25, ObjPickupModel: the model of an item lying in the room, made by the item areas, drawn by
// the item's own model file; and the breakable prop an item hides in.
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

// ObjCreatePickupModel: a pickup model of the item from the front of ObjPool: the model
// data bound, the drawing model "XFile\Obj\id\idm%03x.pmd" of the item (or, when that cannot be
// loaded and for the items that have only one, "XFile\Obj\item\itm%02x.pmd" of its low byte),
// running in the world pause, with a 500 by 500 volume, at the position and rotation. Null when the
// pool is full or the data are refused.
//
// ObjCreateItemProp: the breakable prop (object enemy 0x5C, variant 0, no placement
// instance) that holds the item, with the item's model data and the drawing model
// "XFile\Obj\item\itm%02x.pmd" of its low byte attached; null when it cannot be made.

class ModelObject;
struct Vec4;
// Room objects the trigger areas make, each block with its length; null when the pool is full or the
// data are refused. A pickup model (kind 25) of the item, drawn by the item's own model file, at the place.
ModelObject* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                  uint32_t textureLength, const Vec4* position, const Vec4* rotation);

// The breakable prop an item hides in (object enemy 0x5C) with the item's model data, drawn by
// "XFile\Obj\item\itm%02x.pmd".
ModelObject* ObjCreateItemProp(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                               uint32_t textureLength, const Vec4* position, const Vec4* rotation);
