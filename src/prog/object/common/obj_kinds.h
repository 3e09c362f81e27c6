// The object kinds of the room-object classes built in prog/object (the effect objects' kinds 4, 5 and
// 9 are in prog/object/effect/obj_effect.h), and the volume flags their creators set.
#pragma once

#include <cstdint>

#include "prog/world/objects/base_object.h"

enum : uint8_t {
  OBJ_KIND_STATIC_MODEL = 0,
  OBJ_KIND_FLYING_MODEL = 1,
  OBJ_KIND_SET_OBJECT = 2,
  OBJ_KIND_EFFECT_MODEL = 6,
  OBJ_KIND_PROJECTILE = 8,
  OBJ_KIND_CASING = 10,
  OBJ_KIND_HELD = 11,
  OBJ_KIND_DOOR_BAR = 18,
  OBJ_KIND_ENEMY_PROP = 22,
  OBJ_KIND_EVENT_MODEL = 24,
  OBJ_KIND_PICKUP_MODEL = 25,
  OBJ_KIND_BOLT = 27,
};

// The flags word's drawn bit as room objects name it (the world core's bound-data bit).
constexpr uint32_t OBJ_FLAG_DRAWN = UNIT_DATA_BOUND;

// ModelVolume flags: how the drawing treats the volume (the world core's own bits), as the creators
// set them, and the one a unit hands to what hangs from it.
enum : uint8_t {
  OBJ_VOLUME_HELD = 0x2,     // held props and bars; also taken from the unit a model hangs from
  OBJ_VOLUME_THROWN = 0x4,   // thrown and flying objects
  OBJ_VOLUME_STATIC = 0x10,  // static models (cleared when the held bit is taken)
  OBJ_VOLUME_PICKUP = 0x20,
};
