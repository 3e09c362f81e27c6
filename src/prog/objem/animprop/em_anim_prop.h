// EmAnimProp (id 0x5D): a small shootable prop that rooms and room objects place: a static prop that
// reports hits, a prop carried on a joint of another unit, or one that plays a three-motion sequence
// (idle, triggered, falling) when the player comes up to it or shoots it. Whoever made it reads its
// event byte, set only in the frame of a hit.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

struct MotionData;

enum : uint8_t { ANIM_PROP_STATIC = 0, ANIM_PROP_FOLLOWING = 1, ANIM_PROP_ENDED = 2, ANIM_PROP_SEQUENCE = 3 };

class EmAnimProp : public EnemyBase {
 public:
  void Move() override;

  uint8_t event = 0;
  UnitRef<ModelObject> target;
  int32_t joint = 0;
  uint8_t keepScale = 0;
  const MotionData* idleMotion = nullptr;
  const MotionData* triggeredMotion = nullptr;
  const MotionData* fallMotion = nullptr;
  Vec4 velocity{};
  int32_t fallTimer = 0;
  float fade = 1.0f;
  float width = 200.0f, height = 200.0f, depth = 200.0f;
  uint8_t effectBank = 255;
};
static_assert(sizeof(EmAnimProp) <= 7680);

EmAnimProp* AnimPropOf(EnemyBase* unit);

// Made at the position and rotation (each when given) with its variant (1 and 3 only report hits, 2
// loses its hit points and keeps its state, others end at the first hit); null when no slot is free or
// the model data is refused.
EnemyBase* EmAnimPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant);
// The event byte (1 in the frame of a hit, or once the prop ended), the kind of this frame's hit (0
// without an event), and the event cleared.
int EmAnimPropGetHit(EnemyBase* prop);
int EmAnimPropGetHitKind(EnemyBase* prop);
void EmAnimPropClearEvent(EnemyBase* prop);
// Following joint n of the unit (keep: the joint's scale is kept).
void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepScale);
// The three motions of the sequence; all three given: a small shape, one hit point and the sequence.
void EmAnimPropSetMotions(EnemyBase* prop, const MotionData* idle, const MotionData* triggered, const MotionData* fall);
void EmAnimPropSetEffectBank(EnemyBase* prop, int bank);
// Its shapes switched off (disabled: no hit reaches it) and on again.
void EmAnimPropSetDisabled(EnemyBase* prop, int disabled);
