// ObjPlayerTurret, room-object kind 67: a mounted weapon the player operates in one room. It reads the
// pad itself, turns and tilts with acceleration inside yaw +-pi/2 and pitch -pi/4 to pi/6, fires through
// the shot (variant 1 single aimed shots along the camera's line of sight, variant 0 bursts with
// spread from its muzzle joint 1, every third frame and five frames past the release), and carries
// three target units on its base through which enemies hit it. Its motions are blocks 49 to 54 of
// the room data file.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

enum : uint8_t { TURRET_OPERATING = 0, TURRET_SHUT_DOWN = 1 };
enum : int { TURRET_TARGETS = 3, TURRET_MOTIONS = 6 };

class ObjPlayerTurret : public RoomObject {
 public:
  static constexpr uint8_t kKind = 67;
  void Move() override;

  int32_t turretVariant = 0;
  uint32_t sound = 0;
  UnitRef<EnemyBase> targets[TURRET_TARGETS];
  float yaw = 0.0f, pitch = 0.0f;
  int32_t fireCounter = 0, shotCounter = 0, waitCounter = 0;
  uint8_t fireRequest = 0, shotDone = 0;
  uint32_t reported = 0;
  MotionData motions[TURRET_MOTIONS] = {};
};

// The aiming state one program keeps (both turrets share it): the speeds and the input ramp.
struct TurretAim {
  float yawSpeed = 0.0f, pitchSpeed = 0.0f;
  int ramp = 0;
};
TurretAim& ObjTurretAim();

ObjPlayerTurret* ObjCreateTurret(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant);
void ObjTurretDisableTargets(ModelObject* turret, int flag);
void ObjTurretReleaseTargets(ModelObject* turret);
const Mtx44* ObjTurretMuzzleMatrix(ModelObject* turret);
