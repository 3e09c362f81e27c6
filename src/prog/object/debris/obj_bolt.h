// Kind 27, ObjBolt: a projectile the player's character module makes in the character's hand, fires
// and that sticks where it lands. It flies under gravity for at most 60 frames, sticks into a wall
// (fading 120 frames later) or into a character (hurting it and riding on the hit joint for 1800
// frames before it falls off as a three-piece scatter), splashes when it crosses a water surface
// downward, and on character 0x2f keeps a burning effect going for 600 frames. A cut-scene lock
// releases a bolt that rides nothing.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"

// Sub-states of main routine 1.
enum : uint8_t {
  OBJ_BOLT_REST = 0,
  OBJ_BOLT_STUCK = 1,
  OBJ_BOLT_END = 2,
  OBJ_BOLT_RIDING = 3,
  OBJ_BOLT_FALLING = 4,
  OBJ_BOLT_FLYING = 5,
};
enum : uint32_t { OBJ_BOLT_KEEP_AXES = 0x1 };  // control: ride without normalising the part's axes

class ObjBolt : public RoomObject {
 public:
  void Move() override;
  void OnEventLock(int) override;

  uint32_t control = 0;
  int32_t timers[2] = {};  // the sound interval; the flight frames, then the wall countdown
  UnitRef<ModelObject> rider;  // the unit ridden (its slot serial kept)
  int32_t part = -1;
  Vec4 pieces[3] = {};  // falling off, units a frame
  Vec4 velocity{};
  int32_t spare = 0;
  int32_t rideCountdown = 0;
  int32_t burnCountdown = 0;
  uint8_t scatterSound[4] = {255, 255, 255, 0};  // category, index, sub-bank, played
  uint8_t flightSound[3] = {255, 255, 255};
  uint8_t landingEffect[2] = {255, 255};
  uint8_t fallVariant = 0;
  uint8_t effectId = 50;

  void Ride();

 private:
  void Fly();
  bool HitCharacters();
  void Stuck();
  void Fall();
  void End();
};

// A bolt from the front of ObjPool at the position and rotation (when given), the model data bound,
// no background collision or unit push, a 3000 by 3000 volume, resting (routine (1, 0)). Null when the
// pool is full or the data are refused.
ObjBolt* ObjCreateBolt(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                       const Vec4* position, const Vec4* rotation);
// Rides on the unit's part (keepAxes: the part's axes as they are).
void ObjBoltHold(ModelObject* bolt, ModelObject* unit, int part, int keepAxes);
// Flies with the velocity, or 1000 a frame along its own z axis; from where its matrix puts it.
void ObjBoltFire(ModelObject* bolt, const Vec4* velocity);
// Ends the bolt.
void ObjBoltDrop(ModelObject* bolt);
// Falls off as a scatter of the variant: with a direction its pieces spread from it, else piece 0
// jumps up at random.
void ObjBoltFallOff(ModelObject* bolt, int variant, const Vec4* direction);

class ModelObject;
struct Vec4;
// A hand-held object (kind 27, the bolt) thrown from its holder with a velocity (ObjBoltFire).
void ObjHeldThrow(ModelObject* object, const Vec4* velocity);
