// ObjRoamer, room-object kind 28: a small animated prop that rooms place in numbers. It idles in place
// with an effect every 31 frames, flinches when the player's attack reaches it, is shoved away by an
// enemy that walks through it and drifts back home. At a scale of 1.5 or more it plays its large pair
// of motions. While status flag 0x80000 of the second status word holds, it is hidden and its effects
// are killed.
#pragma once

#include <cstdint>

#include "prog/object/kit/obj_kit.h"

enum : uint8_t { ROAMER_IDLE = 0, ROAMER_FLINCH = 1, ROAMER_SHOVED = 2 };
enum : int { ROAMER_MOTIONS = 4 };  // idle, reaction, large idle, large reaction

class ObjRoamer : public RoomObject {
 public:
  static constexpr uint8_t kKind = 28;
  void Move() override;

  int32_t pushedTimer = 0;
  int32_t effectTimer = 0;
  int32_t effectCooldown = 0;
  Vec4 push{};
  Vec4 home{0, 0, 0, 1};
  uint8_t effectGroup = 0;
  MotionData motions[ROAMER_MOTIONS] = {};
};

ObjRoamer* ObjCreateRoamer(const PlacementData& data, const Vec4* position, const Vec4* rotation);
// The four motions (any may be absent); the idle of its size starts.
void ObjRoamerSetMotions(ModelObject* roamer, const ObjBlock motions[ROAMER_MOTIONS]);
// The player's attack reached it; an enemy walked into it from the source; whether a shove still runs.
void ObjRoamerFlinch(ModelObject* roamer);
void ObjRoamerShove(ModelObject* roamer, const Vec4* source);
bool ObjRoamerWasShoved(ModelObject* roamer);

class ModelObject;
// A roaming prop (kind 28) bumped by the boat's hull flinches (ObjRoamerFlinch).
void ObjBumpReact(ModelObject* object);
