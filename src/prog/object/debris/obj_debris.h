// Kind 8, ObjDebris: a projectile an enemy throws or spits. It flies under gravity, hurts the
// characters it sweeps through (one sweep hit) or tests its thrower's attack record against the player
// and the partner (one hit), and on a wall or floor of the enemy collision plays its sound, spawns its
// impact effect and ends. Created without model data it is invisible but hits all the same.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"

struct EmAttackParam;
struct HitShape;

enum : uint32_t {
  OBJ_DEBRIS_SWEEP = 0x10,   // control: sweep-hit characters (cleared after the first hit)
  OBJ_DEBRIS_ATTACK = 0x20,  // control: test the attack record (cleared after the first that hits)
};
// The creator's flag word: bit 31 sweeps, bit 30 tests the attack record, the low 16 bits the hit kind.
enum : uint32_t { OBJ_DEBRIS_FLAG_SWEEP = 0x80000000u, OBJ_DEBRIS_FLAG_ATTACK = 0x40000000u };
enum : uint16_t { OBJ_DEBRIS_NO_SOUND = 0xFFFF };

class ObjDebris : public RoomObject {
 public:
  void Move() override;

  uint32_t control = 0;
  Vec4 velocity{};
  float gravity = 0.0f;
  float sweepRadius = 500.0f;
  UnitRef<ModelObject> owner;  // the thrower (its slot serial kept)
  int32_t lifetime = -1;       // -1: it never runs out
  const EmAttackParam* attack = nullptr;
  uint16_t hitKind = 0;
  int32_t spare[2] = {};
  // Wall, floor and character-hit effects: banks, then numbers (low byte).
  int32_t banks[3] = {};
  uint32_t numbers[3] = {};
  uint16_t soundCategory = OBJ_DEBRIS_NO_SOUND, soundIndex = OBJ_DEBRIS_NO_SOUND;
  int32_t attachEffect = 0;  // the character-hit effect rides on the character

 private:
  int OwnerId() const;
  void HitSound(const Vec4* at) const;
  void HitEffect(ModelObject* unit, const HitShape* shape);
  void Sweep();
  void TestAttack();
  bool HitWorld();  // true: the projectile ended
};

// A projectile from the front of ObjPool thrown by the owner (or nobody): with no model data the core
// package's invisible model (slots 7 and 8) with the drawn bit cleared, else the given pair; no
// background collision or unit push, a 1000 by 1000 volume, at the position and rotation; the flag
// word (OBJ_DEBRIS_FLAG_*) and the attack record. Null when the pool is full or the data are refused.
ObjDebris* ObjCreateDebris(ModelObject* owner, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                           uint32_t textureLength, const Vec4* position, const Vec4* rotation, uint32_t flagWord,
                           const EmAttackParam* attack);
// The flight (a sweep radius below 1 becomes 1), the effects and the hit sound; each ignores anything
// but a live projectile.
void ObjDebrisSetMotion(ModelObject* object, const Vec4* velocity, float gravity, float sweepRadius, int32_t lifetime);
void ObjDebrisSetEffects(ModelObject* object, int32_t spare1, int32_t spare2, int32_t wallBank, uint32_t wallNumber,
                         int32_t floorBank, uint32_t floorNumber, int32_t hitBank, uint32_t hitNumber, int32_t attach);
void ObjDebrisSetPair(ModelObject* object, uint16_t soundCategory, uint16_t soundIndex);
