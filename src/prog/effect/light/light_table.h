// Light tables: numbered light environments, each a 100-byte header (fog, texture detail, shading,
// wind, render mode, glare) followed by its 112-byte light records. Tables come from the core data and
// the room file ("LIT"), so every access is bounded by the table's length: an environment whose
// offset or light count reaches past the table reads as absent. Tables older than the current
// version are upgraded on a copy, never in the loaded data.
#pragma once

#include <cstdint>


// A light table's bytes with their length (null data: none).
struct LightTableBlock {
  const uint8_t* data;  // null: none
  uint32_t length;
};

enum : uint32_t {
  LIGHT_TABLE_VERSION = 49,
  LIGHT_TABLE_HEADER = 4,  // u16 count, version byte, largest light count; then the u32 offsets
  LIGHT_ENV_HEADER = 100,
  LIGHT_RECORD_SIZE = 112,
};

// Table header bytes.
enum : uint32_t { LIGHT_TABLE_COUNT = 0, LIGHT_TABLE_VER = 2, LIGHT_TABLE_MAX_LIGHTS = 3 };

// Environment header offsets.
enum : uint32_t {
  LIGHT_ENV_VALUE = 0,        // copied into 92 and 96 by old tables; an ambient floor colour
  LIGHT_ENV_COUNT = 4,        // u32 light count
  LIGHT_ENV_FOG_MODE = 8,     // u32: 0 no fog; the frame draw's fog mode (2 linear, 4 exp, 5 exp2)
  LIGHT_ENV_FOG_NEAR = 12,
  LIGHT_ENV_FOG_FAR = 16,
  LIGHT_ENV_FOG_COLOUR = 20,  // R, G, B and the scale byte A
  LIGHT_ENV_FOG_A = 24,
  LIGHT_ENV_FOG_B = 36,
  LIGHT_ENV_GLARE_ON = 47,
  LIGHT_ENV_FLAGS = 48,       // LIGHT_ENV_OWN_COLOURS
  LIGHT_ENV_COLOURS = 52,     // colour sets A, B, C
  LIGHT_ENV_SHADING = 64,     // two shading bytes (0 to 5)
  LIGHT_ENV_FOG_START = 68,
  LIGHT_ENV_FADE_FRAMES = 72,
  LIGHT_ENV_RENDER_MODE = 73,
  LIGHT_ENV_WIND_DIRECTION = 76,
  LIGHT_ENV_WIND_STRENGTH = 77,
  LIGHT_ENV_WIND_SPEED = 78,
  LIGHT_ENV_GLARE_LEVEL = 80,
  LIGHT_ENV_GLARE_SECOND = 81,
  LIGHT_ENV_DETAIL = 82,      // three texture detail bytes
  LIGHT_ENV_GLARE_COLOUR = 85,
  LIGHT_ENV_DETAIL_DISTANCE = 88,
  LIGHT_ENV_VALUE_92 = 92,
  LIGHT_ENV_VALUE_96 = 96,
};
enum : uint32_t { LIGHT_ENV_OWN_COLOURS = 0x1 };

// Light record offsets.
enum : uint32_t {
  LIGHT_REC_FLAGS = 0,
  LIGHT_REC_TYPE = 1,
  LIGHT_REC_ROUTINE = 2,
  LIGHT_REC_MASK = 3,
  LIGHT_REC_RANGE = 4,
  LIGHT_REC_COLOUR = 8,
  LIGHT_REC_INTENSITY = 12,
  LIGHT_REC_POSITION = 16,
  LIGHT_REC_ATTACH_KIND = 28,
  LIGHT_REC_GROUP = 29,
  LIGHT_REC_OPTIONS = 30,
  LIGHT_REC_PRIORITY = 31,
  LIGHT_REC_ATTACH_ID = 32,
  LIGHT_REC_CLEARANCE = 36,
  LIGHT_REC_SPARE16 = 38,
  LIGHT_REC_SPARE32 = 40,
  LIGHT_REC_SHAPE = 44,       // nine words
  LIGHT_REC_PARAMS = 80,      // seven words
};
enum : uint32_t { LIGHT_SHAPE_WORDS = 9, LIGHT_PARAM_BYTES = 28 };
constexpr uint8_t LIGHT_MASK_OLD_SET = 0x40;  // set by the upgrade beside 0x1
constexpr uint8_t LIGHT_ROUTINE_FLICKER = 1;

// The environment count, 0 for a table too short for its header or its offsets.
uint32_t LightTableEnvCount(const LightTableBlock& table);
// The version byte (0 for an empty table).
uint8_t LightTableVersion(const LightTableBlock& table);
// Environment n, or null when it is absent, out of the table or runs past it.
const uint8_t* LightTableEnv(const LightTableBlock& table, int n);
// The light count of an environment LightTableEnv answered, and its record i (i below the count).
uint32_t LightEnvLightCount(const uint8_t* env);
const uint8_t* LightEnvRecord(const uint8_t* env, uint32_t i);

// Checks a table and says on the warning logger what is wrong with it (`name` names it); a table
// whose offsets do not fit is answered empty (its environments absent).
LightTableBlock LightTableCheck(const char* name, LightTableBlock table);
// Upgrades a writable table of an older version in place (every present environment and its lights).
void LightTableUpgrade(uint8_t* table, uint32_t length);
