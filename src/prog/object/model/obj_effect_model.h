// Kind 6, ObjEffectModel: a plain model with position, rotation and scale that an effect could show.
// Nothing in the game creates one; the factory still builds it for its kind.
#pragma once

#include "prog/object/pool/room_object.h"

class ObjEffectModel : public RoomObject {
 public:
  // Its own matrix from rotation, position and scale, then its parts.
  void Move() override;
};
