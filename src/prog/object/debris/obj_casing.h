// Kind 10, ObjCasing: the spent cartridge a firearm throws out when it fires, one per shot. A small
// model on a ballistic path (ObjThrown) that spins, bounces off the enemy walls and floors at half its speed with
// up to three clicks, drops silently into water and vanishes after its lifetime; a player's casing
// that lands on a floor of surface row 2 clicks and ends at once. A cut-scene lock releases it.
#pragma once

#include <cstdint>

#include "prog/object/common/obj_thrown.h"

struct MotionData;

// The sub-kind byte: the casing's sound type, written by the creator's caller.
enum : uint8_t { OBJ_CASING_PLAYER = 1, OBJ_CASING_ENEMY = 99 };

class ObjCasing : public ObjThrown {
 public:
  void Move() override;
  void OnEventLock(int) override;

  const MotionData* motionData = nullptr;  // no caller sets a motion
  uint32_t motionFlags = 0;
  // The parameter block (ObjCasingSetParams); a mode other than 0 is not used.
  int32_t endBank = -1, endNumber = -1, mode = 0, secondBank = -1, secondNumber = -1;
  int32_t spare[2] = {};
  int32_t waterBank = -1, waterNumber = -1;
  uint8_t bounceBudget = 3;
  uint8_t bounces = 0;

 private:
  bool Step();  // true: the casing ends now
};

// A casing from the end of ObjPool: the model data bound, the drawing model "XFile\Em\bal\bal0N.pmd"
// of the choice's low three bits (0 and 2 both bal02), collision only through its own moves, a 1000 by
// 1000 volume; flags 0x1 collide, 0x2 tumble, 0x4 spin backward (ObjTossControl). Null when the pool
// is full or the data are refused.
ObjCasing* ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                           const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity, float size,
                           int32_t lifetime, uint32_t flags, int modelChoice);
// The parameter block; a null or other object is ignored.
void ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode, int32_t secondBank,
                        int32_t secondNumber, int32_t spare1, int32_t spare2, int32_t waterBank, int32_t waterNumber);
// The drawing model file of a model choice.
const char* ObjCasingModelFile(int modelChoice);
