// The records of an effect data block as the effect system reads them: an effect definition (a
// 48-byte header and its 300-byte elements), the fields of an element, the effect id bits and the
// spawn header that every instance, particle and effect object carries. Definitions are checked
// against their block when the block is registered (eff_pack.h), so a view reads inside it.
#pragma once

#include <bit>
#include <cstdint>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/vecmath.h"

// The effect id bits (the 16-bit id callers choose). Kills compare the id masked with EFFID_MATCH.
enum : uint32_t {
  EFFID_PAUSE_RUN = 0x1,        // moves while the world pause holds; spared by EffKillAll
  EFFID_LAYER_FIRST = 0x8,      // 0x8 to 0x80: the render-texture layer of screen-space particles
  EFFID_LAYER_LAST = 0x80,
  EFFID_DARK_CAP_B = 0x100,     // the dark-room caps of the draw colour
  EFFID_DARK_CAP_A = 0x200,
  EFFID_HIDE_IN_LOOKUP = 0x400, // hidden while status flag 37 is set
  EFFID_KILL_SPARED = 0x800,    // spared by EffKillAll
  EFFID_EVENT_ACTORS = 0x1000,  // elements take their owner from the event actor table
  EFFID_EVENT = 0x2000,         // spawned while an event plays
  EFFID_AREA = 0x4000,          // an area effect
  EFFID_PICKUP_RUN = 0x8000,    // moves while an item pickup is shown
  EFFID_MATCH = 0xF8FF,         // bits 8 to 10 are the caller's own
  EFFID_EVENT_COMMAND = 0x3001, // the event commands' effects (masked)
  EFFID_EVENT_PLAIN = 0x2001,
};

// The status flags the effect system reads (StatFlagTest numbering).
enum : uint32_t {
  STAT_FLAG_EFF_GAME_PAUSE = 11,    // the game pause (shakes end at once)
  STAT_FLAG_EFF_WATER = 22,         // a water surface of type 66 or 69 stands
  STAT_FLAG_EFF_WATER2 = 30,        // a water surface of type 67 stands
  STAT_FLAG_EFF_SHELTERED = 38,     // the area reference point is under shelter (fields and sprites fade)
  STAT_FLAG_EFF_ROOM_SHELTERED = 52,  // the room's own shelter, copied into 38 every room frame
  STAT_FLAG_EFF_WEATHER = 53,       // the room has weather
  STAT_FLAG_EFF_AREA_BY_CAMERA = 79,  // the area effects follow the camera's eye, not the player
  STAT_FLAG_EFF_PAUSE = 35,         // the world pause
  STAT_FLAG_EFF_SCREEN_LAYER = 36,  // set by the draw pass for render-texture particles
  STAT_FLAG_EFF_LOOKUP = 37,
  STAT_FLAG_EFF_SCREEN_SIDE = 16,   // particle flags 0x100 and 0x200 choose by it
  STAT_FLAG_EFF_ALPHA_HOLD = 56,
  STAT_FLAG_EFF_WATER3 = 58,
  STAT_FLAG_EFF_CLOAK = 59,
  STAT_FLAG_EFF_PICKUP = 62,
  STAT_FLAG_EFF_TRAIL_PLAIN = 63,
  STAT_FLAG_EFF_PAUSE_SPAWN = 70,   // every effect spawned while it is set gets EFFID_PAUSE_RUN
  STAT_FLAG_EFF_EVENT = 76,         // every effect spawned while it is set gets EFFID_EVENT
  STAT_FLAG_EFF_DARK_ROOM = 85,
};

// The first twelve bytes of the console's instance record, with the tag a whole pointer here.
struct EffSpawnHeader {
  uint16_t effId;
  uint8_t group;
  uint8_t bank;
  uint32_t serial;
  const void* tag;
};

// Whether an (effId, group, tag) triple matches a kill's: 0 and null match anything.
inline bool EffKillMatches(uint32_t effId, uint32_t group, const void* tag, uint32_t wantId, uint32_t wantGroup,
                           const void* wantTag) {
  return (wantId == 0 || (effId & EFFID_MATCH) == wantId) && (wantGroup == 0 || group == wantGroup) &&
         (!wantTag || tag == wantTag);
}
// Spared by EffKillAll: bit 0x1 or 0x800 of the id.
inline bool EffKillAllSpares(uint32_t effId) { return (effId & (EFFID_PAUSE_RUN | EFFID_KILL_SPARED)) != 0; }

enum : uint32_t {
  EFF_DEF_HEADER = 48,
  EFF_ELEMENT_SIZE = 300,
  EFF_DEF_FOLLOW_JOINT = 0x1,  // definition flags: instances follow their owner's joint every frame
  EFF_OVERRIDE_SIZE = 32,
};

// Element kinds (byte 264) and the special instance type of a pre-run marker (byte 265).
enum : uint8_t { EFF_ELEMENT_PARTICLE = 0, EFF_ELEMENT_INSTANCE = 1, EFF_INSTANCE_PREWARM = 255 };
// Element kind bytes (byte 1) that name effect objects.
enum : uint8_t { EFF_KIND_OBJECT_FIRST = 252, EFF_KIND_SET_OBJECT = 252, EFF_KIND_RIGID_BOX = 253,
                 EFF_KIND_SHATTER = 254, EFF_KIND_DEBRIS = 255 };
// Joint bytes with a meaning of their own.
enum : uint8_t { EFF_JOINT_SCREEN_FIRST = 248, EFF_JOINT_SCREEN_LAST = 253, EFF_JOINT_WORLD = 254,
                 EFF_JOINT_MATRIX = 255 };
inline bool EffJointIsScreen(uint32_t joint) { return joint >= EFF_JOINT_SCREEN_FIRST && joint <= EFF_JOINT_SCREEN_LAST; }

// Offsets of the element fields.
enum : uint32_t {
  EL_KIND = 0x01, EL_TEXTURE = 0x02, EL_VARIANT = 0x03, EL_START = 0x04, EL_OWNER = 0x06, EL_JOINT = 0x07,
  EL_FLAGS = 0x08, EL_POS = 0x0C, EL_POS_SPREAD = 0x18, EL_VEL = 0x24, EL_DRAG = 0x30, EL_VEL_SPREAD = 0x34,
  EL_ACCEL = 0x40, EL_ACCEL_SPREAD = 0x4C, EL_ROT = 0x58, EL_ROT_SPREAD = 0x64, EL_SPIN = 0x70,
  EL_SPIN_SPREAD = 0x7C, EL_WIDTH = 0x88, EL_HEIGHT = 0x8C, EL_SIZE_SPREAD = 0x90, EL_SCALE_SPEED = 0x94,
  EL_SCALE_DAMP = 0x98, EL_COLOUR = 0x9C, EL_DECAY = 0xA0, EL_TIMERS = 0xB0, EL_TEX_FRAME = 0xBC,
  EL_TEX_SPEED = 0xBD, EL_TEX_CLOCK = 0xBE, EL_DETACH = 0xC0, EL_BLEND = 0xC2, EL_DRAW_KIND = 0xC3,
  EL_DRAW_ARG = 0xC4, EL_TEXTURE2 = 0xC5, EL_FADE_FAR = 0xC6, EL_FADE_NEAR = 0xC7, EL_CLASS = 0xC8,
  EL_ANGLE_A = 0xF0, EL_ANGLE_B = 0xF4,
  // Instance elements.
  EL_CURVE_BANK = 260, EL_CURVE_NUMBER = 261, EL_PATH_START = 262, EL_PATH_RANGE = 263, EL_ELEMENT_KIND = 264,
  EL_INSTANCE_TYPE = 265, EL_SUB_KIND = 266, EL_EMIT_FLAGS = 267, EL_INTERVAL = 268, EL_BURST = 269,
  EL_SEED = 270, EL_LIFETIME = 272, EL_PATH_SCALE = 280, EL_LIFE_BYTES = 292, EL_JITTER = 296,
  EL_PATH_ANGLES = 297, EL_PATH_FLAGS = 299,
  // Lens flares.
  EL_FLARE_PIECE_BANK = 200, EL_FLARE_PIECE_NUMBER = 201, EL_FLARE_FALLOFF = 216, EL_FLARE_COUPLING = 220,
  EL_FLARE_RANGE = 224, EL_FLARE_OCCLUSION = 228, EL_FLARE_ANGLE_X = 240, EL_FLARE_ANGLE_Y = 244,
  EL_FLARE_CONE = 248,
};

// One 300-byte element.
struct EffElement {
  const uint8_t* p;

  uint8_t U8(uint32_t at) const { return p[at]; }
  int8_t S8(uint32_t at) const { return static_cast<int8_t>(p[at]); }
  uint16_t U16(uint32_t at) const { return DwrLoadLE16(p + at); }
  uint32_t U32(uint32_t at) const { return DwrLoadLE32(p + at); }
  float F32(uint32_t at) const { return std::bit_cast<float>(DwrLoadLE32(p + at)); }
  Vec4 V3(uint32_t at, float w = 1.0f) const { return Vec4{F32(at), F32(at + 4), F32(at + 8), w}; }

  uint8_t Kind() const { return p[EL_KIND]; }
  uint16_t StartFrame() const { return U16(EL_START); }
  uint8_t ElementKind() const { return p[EL_ELEMENT_KIND]; }
};

// One definition: the header and its elements.
struct EffDefinition {
  const uint8_t* p;

  uint16_t ElementCount() const { return DwrLoadLE16(p); }
  uint32_t Flags() const { return DwrLoadLE32(p + 8); }
  uint8_t DefaultJoint() const { return p[10]; }
  Vec4 DefaultOffset() const { return EffElement{p}.V3(12); }
  Vec4 DefaultRotation() const { return EffElement{p}.V3(24, 0.0f); }
  EffElement Element(uint32_t i) const { return EffElement{p + EFF_DEF_HEADER + EFF_ELEMENT_SIZE * i}; }
};

// Degrees of effect data become radians with this factor (not pi / 180).
constexpr float kEffDegToRad = 0.017444445f;
