// Em57 (id 0x57): a small breakable prop that carries a lasting effect (number 0 of its bank) while it
// is intact and breaks with an effect and a sound when hit. Its variant (0 to 5) sets its size, hit
// shape and hit points and what breaking does: most variants disappear, 2 and 3 stay and only sound,
// and 5 falls to the floor and raises an object-explosion alert there.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t { EM57_IDLE = 0, EM57_HELD = 1, EM57_BROKEN = 2, EM57_FALLING = 3 };
enum : uint8_t { EM57_KEEP_SCALE = 0x1 };
enum : uint8_t { EM57_EFFECT_GROUP = 50 };
enum : uint32_t { EM57_EFFECT_ID = 1 };

class Em57 : public EnemyBase {
 public:
  void Move() override;

  uint32_t holdFlags = 0;
  UnitRef<ModelObject> holder;
  int32_t holderJoint = 0;
  float size[3] = {};
  Vec4 fallVelocity{};
  uint8_t effectGroup = EM57_EFFECT_GROUP;
  uint8_t effectBank = 255;
  uint8_t record = 255;
};
static_assert(sizeof(Em57) <= 7680);

Em57* Em57Of(EnemyBase* unit);

// Made at the position and rotation with its variant and record index; null when no slot is free or the
// model data is refused.
EnemyBase* Em57Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant, int record);
// The bank; while it has hit points its lasting effect starts.
void Em57SetEffectBank(EnemyBase* prop, int bank);
// Broken as by a light hit (while it has hit points); put broken at once; hung on joint n of a unit.
void Em57Trigger(EnemyBase* prop);
void Em57SetBroken(EnemyBase* prop);
void Em57Attach(EnemyBase* prop, ModelObject* holder, int joint, int keepScale);
