// ObjThrown: the flight two small thrown models share (the cartridge casing, the flying model): a
// ballistic path under gravity, a spin of part 0, water met at its surface, and a bounce off the enemy
// walls and floors (the second collision system) that reverses and damps the spin.
#pragma once

#include <cstdint>

#include "prog/object/pool/room_object.h"

class ObjThrown : public RoomObject {
 public:
  uint32_t control = 0;  // OBJ_TOSS_* (obj_frame.h)
  Vec4 spin{};           // radians a frame about x, y, z
  Vec4 velocity{};
  float gravity = 0.0f;
  float size = 0.0f;     // the collision sphere's diameter
  int32_t lifetime = 0;
  uint32_t waterFlags = 0;

  // The creator's values; the control bits and the spin from its flags (ObjTossControl).
  void Launch(const Vec4* velocity, float gravity, float size, int32_t lifetime, uint32_t flags, float tumbleBase,
              bool fixedBackSpin);

 protected:
  // Gravity, then the position moves.
  void Fly();
  // True at or below a water surface, the object put on it; *first is set the first time.
  bool InWater(bool* first);
  // The sphere's move against the enemy walls and floors; on a contact the velocity is reflected at
  // the factor of its speed and the spin reversed and damped. The contact normal (zero: none).
  Vec4 Bounce(float factor);
  // Part 0 spun (when it spins), the own matrix, full opacity, the parts.
  void Pose();
  // The opacity down by a fifth; true when it is gone (the object released).
  bool FadeOut();
};
