// EmBreakProp (id 0x5C): a prop that a single hit or a nearby blast brings down. Kind 1 hangs and
// sways, shatters with an effect and keeps its broken state in the record word; the other kinds are
// loose props that drop to the floor when shot (rooms may hang them on a joint of another unit). Rooms
// and the item areas read its event byte.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t {
  BREAK_PROP_STATIC = 0,
  BREAK_PROP_HANGING = 1,
  BREAK_PROP_FOLLOWING = 2,
  BREAK_PROP_FALLING = 3,
  BREAK_PROP_BROKEN = 4,
};
// The event byte: 1 landed after a fall, 2 broken, 3 hit (kept until it lands).
enum : uint8_t { BREAK_PROP_NOTHING = 0, BREAK_PROP_LANDED = 1, BREAK_PROP_SHATTERED = 2, BREAK_PROP_HIT = 3 };
enum : uint8_t { BREAK_PROP_HANGS = 1 };
enum : uint8_t { BREAK_SWING_NONE = 0, BREAK_SWING_SWAY = 1, BREAK_SWING_COPY = 2 };

class EmBreakProp : public EnemyBase {
 public:
  void Move() override;

  uint8_t event = BREAK_PROP_NOTHING;
  float width = 200.0f, height = 300.0f, depth = 200.0f;
  uint8_t swingMode = BREAK_SWING_NONE;
  float swayPhase[3] = {}, swaySpeed[3] = {}, swayAmplitude[3] = {};
  UnitRef<ModelObject> target;
  int32_t joint = 0;
  uint8_t keepScale = 0;
  Vec4 fallVelocity{};
  uint8_t effectBank = 255;
  uint8_t record = 255;
};
static_assert(sizeof(EmBreakProp) <= 7680);

EmBreakProp* BreakPropOf(EnemyBase* unit);

// Made at the position and rotation (each when given) with its kind and record index (read by kind 1);
// null when no slot is free or the model data is refused.
EnemyBase* EmBreakPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                             int record);
void EmBreakPropSetEffectBank(EnemyBase* prop, int bank);
// The event byte (0 for anything but a live breakable prop).
int EmBreakPropGetState(const ModelObject* prop);
// Following joint n of the unit (keep: the joint's scale is kept).
void EmBreakPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepScale);
void EmBreakPropSetSwingMode(EnemyBase* prop, int mode);
// The three sway amplitudes and speeds (x, y, z).
void EmBreakPropSetSwing(EnemyBase* prop, const float amplitudes[3], const float speeds[3]);
// The last position a prop was brought down at (the room scripts read it).
const Vec4& EmBreakPropLastPosition();
