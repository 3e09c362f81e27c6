// The set carrier (helper type 20): moves a group of four scenery set objects (A, B, C, D) together
// with three collision objects of the shot system that follow B, with its start and stop effects and
// sounds. A routine of the common enemy family creates it and drives it.
#pragma once

#include <cstdint>

#include "prog/world/helper/helper_pool.h"
#include "prog/runtime/memory/vecmath.h"

class HitObject;

enum : uint32_t { SET_CARRIER_OBJECTS = 5, SET_CARRIER_HITS = 3 };
// The pointer row: entry 2 stays null.
enum : int { SET_CARRIER_A = 0, SET_CARRIER_B = 1, SET_CARRIER_UNUSED = 2, SET_CARRIER_C = 3, SET_CARRIER_D = 4 };
enum : uint8_t { SET_CARRIER_MOVING = 0x1, SET_CARRIER_MOVED = 0x2 };

class SetCarrierHelper : public HelperObject {
 public:
  SetCarrierHelper() : HelperObject(HELPER_TYPE_SET_CARRIER) {}
  void Update() override;

  void GetPosition(Vec4* out) const;
  void GetObjectMatrix(Mtx44* out, int n) const;
  float GetYaw() const;
  float GetRelativeYaw() const;
  void Advance(float distance);
  void Lift(float distance);
  void Turn(float angle);
  void SetRelativeYaw(float angle);
  void Realign();
  void Start();
  bool InZone(const Vec4* point) const;
  bool PathClear() const;

  ModelObject* objects[SET_CARRIER_OBJECTS] = {};
  uint8_t variant = 0;
  uint8_t effectId = 0;
  uint8_t stateBits = 0;
  uint16_t startCountdown = 0;
  uint16_t stopCountdown = 0;
  HitObject* hits[SET_CARRIER_HITS] = {};
};

// Variant 0, 1 or 2: null when one of its four set objects is missing, the variant is unknown or the
// pool is full.
SetCarrierHelper* SetCarrierCreate(int variant);
