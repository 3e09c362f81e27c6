// Em59 (id 0x59): a long pole a boss enemy picks up, carries on a joint and lets go of: a capsule of
// radius 250 and length 10000. The boss's room makes them standing in the arena; the boss claims a free
// one, hangs it on a joint, puts it down again or removes it. Hits only show a hit effect.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t { EM59_PLACED = 0, EM59_VANISHING = 2, EM59_HELD = 3 };
enum : uint32_t { EM59_KEEP_SCALE = 0x1, EM59_HIDDEN = 0x2 };
inline constexpr char kEm59Drawing[] = "XFile\\Obj\\obm\\obm1600.pmd";
enum : int32_t { EM59_VANISH_FRAMES = 30 };

class Em59 : public EnemyBase {
 public:
  void Move() override;
  // The operation after the destructor does nothing for the pole.
  void Reserved1(uintptr_t) override {}

  uint32_t holdFlags = 0;
  int32_t dropTimer = 0;
  UnitRef<ModelObject> holder;
  int32_t holderJoint = 0;
  uint8_t effectGroup = 50;
  uint8_t taken = 0;
  int32_t countdown = 0;
};
static_assert(sizeof(Em59) <= 7680);

Em59* Em59Of(EnemyBase* unit);

// Made at the position and rotation (each when given) from the end of the pool; null when no slot is
// free or the model data is refused.
EnemyBase* Em59Create(const PlacementData& data, const Vec4* position, const Vec4* rotation);
// Hung on joint n of the holder (keep: the joint's scale is kept); standing at its own place again; gone
// (not drawn, no hit points, released 30 frames later).
void Em59Attach(EnemyBase* pole, ModelObject* holder, int joint, int keepScale);
void Em59Place(EnemyBase* pole);
void Em59Remove(EnemyBase* pole);
// Free until a carrier takes it (nothing frees it again).
bool Em59IsFree(EnemyBase* pole);
void Em59Take(EnemyBase* pole);
