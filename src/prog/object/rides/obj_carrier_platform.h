// ObjCarrierPlatform, room-object kind 64: one of four numbered platforms that ride the same motion of
// the room data (block 32), 250 frames apart, and carry what stands on them: the player, the common
// family but id 24, their own floor and shot meshes (room data blocks 1 and 14), a set object from the
// core package's slots 7 and 8 with the trigger area of the number attached. The room's run switch
// holds or runs the motion.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/kit/obj_kit.h"

class HitObject;

enum : int { CARRIER_PLATFORMS = 4 };

class ObjCarrierPlatform : public RoomObject {
 public:
  static constexpr uint8_t kKind = 64;
  void Move() override;

  uint8_t step = 0;
  HitObject* floorA = nullptr;
  HitObject* floorB = nullptr;
  HitObject* shot = nullptr;
  UnitRef<ModelObject> setObject;
  int32_t number = 0;
  int32_t runSwitch = 0;
  uint32_t reported = 0;  // the pieces named once
  uint8_t carriedPlayer = 0;
  MotionData route{};
};

ObjCarrierPlatform* ObjCreateCarrierPlatform(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                             int number);
// The run switch (0 holds the motion).
void ObjPlatformSetRun(ModelObject* platform, int on);
// The carry point (joint 1 at (0, 100, 0)).
Vec4 ObjPlatformCarryPoint(ModelObject* platform);
