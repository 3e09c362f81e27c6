// What the enemy family asks of the room-object kinds that live above it: the mounted turret's fire
// request and rounds, the climbable device (its state, sub-kind, rungs, set animation and the one
// enemy it is kept for), the vehicle deck's test, the moving cabin and the body part a blow throws.
// The room objects install their form at the boot (ObjEnemyPortInstall, svc_object.h); tests bind
// their own. The least form answers as if no such object stood in the room.
#pragma once

#include <cstdint>

class EnemyBase;
class ModelObject;
struct EmBlock;
struct Vec4;

class EmObjectPort {
 public:
  virtual ~EmObjectPort() = default;
  // The turret: fire requested and stopped, out of rounds, reloaded, wrecked.
  virtual void TurretRequestFire(ModelObject* turret) = 0;
  virtual void TurretStop(ModelObject* turret) = 0;
  virtual bool TurretSpent(ModelObject* turret) = 0;
  virtual void TurretReload(ModelObject* turret) = 0;
  virtual bool TurretWrecked(ModelObject* turret) = 0;
  // The climbable device: state, sub-kind, rung count, set 1 or 2 played.
  virtual int DeviceState(ModelObject* device) = 0;
  virtual int DeviceSubKind(ModelObject* device) = 0;
  virtual int DeviceSteps(ModelObject* device) = 0;
  virtual void DevicePlay(ModelObject* device, int set) = 0;
  // Whether an enemy may take it from below (0) or the top (1); kept for the user; given back.
  virtual bool DeviceUsable(ModelObject* device, int fromTop) = 0;
  virtual void DeviceReserve(ModelObject* device, int fromTop, EnemyBase* user) = 0;
  virtual void DeviceRelease(ModelObject* device) = 0;
  // Whether the point lies on the vehicle's deck.
  virtual bool DeckHolds(ModelObject* vehicle, const Vec4* point) = 0;
  // Whether the cabin moves.
  virtual bool CabinMoving(ModelObject* cabin) = 0;
  // A body part thrown from the blocks (gravity, size, lifetime, toss flags); its volume flags and
  // ending mode (-1 leaves one as it is).
  virtual ModelObject* BodyPartCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                      const Vec4* rotation, const Vec4* velocity, const float parameters[4]) = 0;
  virtual void BodyPartSetParams(ModelObject* part, int volumeFlags, int mode) = 0;
};

EmObjectPort& EmObjectPortGet();
// Null: the least form again.
void EmObjectPortBind(EmObjectPort* port);
