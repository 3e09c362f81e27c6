// Kind 1, ObjFlyingModel: a model thrown or knocked into the air (a part of the player's model sent
// flying by an enemy's blow, an object a room script throws). It flies on a ballistic path, spins,
// bounces off the enemy walls and floors and drops into water, and ends by its mode: fading, a blast
// with area damage (1), a burst of effects after which it lies hidden for six ticks (2; 3 with an
// effect riding on it), or a click on landing and a fade (4).
#pragma once

#include <cstdint>

#include "prog/object/common/obj_thrown.h"

enum : uint8_t { OBJ_FLYING_FLIGHT = 0, OBJ_FLYING_LYING = 1 };  // main routine
enum : int32_t {
  OBJ_FLYING_BLAST = 1,
  OBJ_FLYING_BURST = 2,
  OBJ_FLYING_BURST_ATTACHED = 3,
  OBJ_FLYING_CLICK = 4,
};
// The drawing model choice: the player's part model, a thrown prop, a thrown scenery piece.
enum : int { OBJ_FLYING_PLAYER_PART = 0, OBJ_FLYING_PROP = 1, OBJ_FLYING_SCENERY = 2 };
enum : uint8_t { OBJ_FLYING_SPLASH_SOUND_TYPE = 1 };  // the sub-kind byte that splashes with (2, 4)

struct ObjEffectPair {
  int32_t bank = -1, number = -1;
  bool Set() const { return bank != -1 && number != -1; }
};

class ObjFlyingModel : public ObjThrown {
 public:
  void Move() override;

  ObjEffectPair end, second, splash, underwater;
  int32_t mode = 0;
  uint8_t landingSound = 0;

 private:
  bool Step();  // true: the object ends now
  void Burst(int alertKind);
  void Blast();
};

// A flying model from the front of ObjPool: the model data bound, the drawing model of the choice
// attached, background collision and unit push off, a 1000 by 1000 volume, at the position with the
// rotation and velocity; flags 0x1 collide, 0x2, 0x4 and 0x10 spin (ObjTossControl). Null when the
// pool is full or the data are refused.
ObjFlyingModel* ObjCreateFlyingModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                     const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity,
                                     float size, int32_t lifetime, uint32_t flags, int modelChoice);
// The ending's effects (bank, number; -1 none) and mode; a null or other object is ignored.
void ObjFlyingModelSetParams(ModelObject* object, int32_t endBank, int32_t endNumber, int32_t mode,
                             int32_t secondBank, int32_t secondNumber, int32_t splashBank, int32_t splashNumber,
                             int32_t underwaterBank, int32_t underwaterNumber);
// The volume flags and the ending mode alone (-1 leaves one as it is); a null or other object is ignored.
void ObjFlyingModelSetModeFlags(ModelObject* object, int volumeFlags, int mode);
// The drawing model file of a choice for the current player kind and costume.
const char* ObjFlyingModelFile(int modelChoice);
