// Water surfaces: the instance types 66 and 69 (planes that tell bodies, thrown objects and shots how
// high the water stands; 69 is the sea, moved by the sea controller and one room), 67 (a second kind
// of plane with its own query), and 68 (switches the screen particle field). The queries, the sea's
// overridable values and their setters.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct EffInstance;

enum : uint32_t {
  EFF_WATER_SIZE_MIN = 64, EFF_WATER_SIZE_MAX = 184, EFF_WATER_SIZE_STEP = 8,
  EFF_WATER2_SIZE_MAX = 256,
  EFF_FIELD_COUNT_MAX = 2048,
};
enum : uint8_t { EFF_WATER_BOUNDED = 0x1, EFF_WATER_MARKED = 0x2 };

// The start, move and kill of the instance types 66 to 69 (the instance table's). A start succeeds.
int EffWaterInstanceStart(EffInstance* instance, const uint8_t* element);
void EffWaterInstanceMove(EffInstance* instance);
void EffWaterInstanceKill(EffInstance* instance);

// A surface's size from its element: 0 means 64; types 66 and 69 lie within 64 to 184 in steps of 8,
// type 67 at most 256.
uint16_t EffWaterSize(uint32_t value, bool second);

// What a type-68 element asks of the screen particle field: false for an element that switches
// nothing (byte 1 is 0). start false gives the switch off (count 0).
struct EffFieldRequest {
  uint32_t count;
  uint8_t r, g, b, targetAlpha;
  float fadeSpeed;
  Vec4 velocity, spread;
  float extra;
  uint8_t alphaFloor;
};
bool EffFieldRequestOf(const uint8_t* element, bool start, EffFieldRequest* out);

// The height of the highest surface under the point (types 66 and 69; a type-69 surface that is not
// bounded answers everywhere with its own height), only while status flag 22 is set and the queries
// are not blocked. 0 leaves height as it was.
bool EffWaterHeight(const Vec4* point, float* height);
// The last crossing of the current surfaces along start + m x direction for m >= 0 (a ray); 0 for a
// zero direction or without status flag 22.
int EffWaterHitPoint(const Vec4* start, const Vec4* direction, Vec4* out);
// As EffWaterHeight over every type-67 surface, while status flag 30 is set.
int EffWaterHeightB(const Vec4* point, float* height);
// 1 blocks EffWaterHeight (rooms).
void EffWaterQueryBlock(int value);
// Both current surfaces forgotten, the sea's values to their reset values, the queries unblocked.
void EffWaterReset();
// Ripple requests: nothing on this platform.
void EffWaterRipple(const Vec4* position, float strength);
void EffWaterRippleB(const Vec4* position, float strength);

// The block of the sea controller that rotates the sea (36 bytes, as the controller hands it over).
struct EffSeaBlock {
  uint8_t mode, arg1, texture, arg2;  // arg2: the sea's damping while the rotation is overridden
  uint16_t word1, word2;
  float dampA, dampB;
  float rotation[3];
  float spare;
  uint8_t flags, byte, pad[2];
};
static_assert(sizeof(EffSeaBlock) == 36);

void EffSeaFollowCameraSet(int on);
void EffSeaHeightOverrideSet(int on);
void EffSeaScaleOverrideSet(int on);
void EffSeaFlag4Set(int on);
void EffSeaFlag5Set(int on);
void EffSeaRotationOverrideSet(int on);
// The value setters also set status flag 58.
void EffSeaPositionSet(float x, float z);
void EffSeaHeightSet(float y);
void EffSeaScaleSet(float s);
void EffSeaValuesSet(const float values[8]);
void EffSeaRotationSet(const EffSeaBlock* block);

// The sea's overridable values (for its move and the tests).
struct EffSeaState {
  uint8_t followCamera, heightOverride, scaleOverride, flag4, flag5, rotationOverride;
  float x, z, height, scale;
  float values[8];
  EffSeaBlock rotation;
};
const EffSeaState& EffSeaStateGet();

struct Vec4;
// The underwater blast at a position (bank 0 number 21, bank 1 number 47 in rooms 0x10A, 0x10B, 0x11A
// and 0x11B).
void EffWaterBlast(const Vec4* position);
