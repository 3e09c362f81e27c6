// Where a sound stands for the listener, and the laws that turn it into pan, volume and pitch: the
// listener frame (the camera's side axis, world up, the player as origin), the room's distance
// curves ("STB" block), the line-of-sight and area attenuations, and the request's random bytes.
#pragma once

#include <cstdint>

struct SndGeometry {
  float angle = 0.0f;      // -atan2(x, -z) in the listener frame
  float elevation = 0.0f;  // atan2(y, -z)
  float distance = 0.0f;   // from the camera's eye
};
SndGeometry SndListenerGeometry(const float position[3]);
// The player's position, the listener's origin; false (and the origin) when there is no player.
bool SndPlayerPosition(float out[3]);

// 64 straight ahead; 0 or 127 at 90 degrees to the side; folded behind.
int SndPanFromAngle(float angle);
int SndRearFromAngle(float angle);

// The room's "STB" block, copied and pre-scaled at room load: 32 distance profiles of 6 curve numbers
// and three tables of 32 curves (volume, pitch in cents, third). Every offset and count is checked
// against the block; a refused block leaves no curves and names the fault.
enum : int { SND_CURVE_VOLUME = 0, SND_CURVE_PITCH = 1, SND_CURVE_THIRD = 2, SND_CURVE_TABLES = 3, SND_CURVES = 32 };
enum : int { SND_STB_PROFILES = 32, SND_PROFILE_BYTES = 6 };
bool SndStbBind(const uint8_t* block, uint32_t length);
void SndStbClear();
bool SndStbLoaded();
// Profile n's six curve numbers, or null.
const uint8_t* SndStbProfile(int n);
// The curve's value at x; false when the curve does not exist.
bool SndCurveValue(int table, int curve, float x, float* value);
// v x curve / 128 (v when there is no such curve); pitch: the curve's cents, 0 without one.
int SndDistanceVolume(int volume, int curve, float distance);
int SndDistancePitch(int curve, float distance);

// Both non-zero volumes scaled by percent (at least 1) when the line from the player (raised by
// 1,500) to the source meets the enemy-only walls; percent 1..99 only.
void SndLineOfSightAtten(int* volume, int* volume2, const float* position, int percent);
// Both non-zero volumes become 1 when the player's isolation area does not hold the source.
void SndAreaIsolation(int* volume, int* volume2, const float* position, uint8_t isolationFlags);
// Both non-zero volumes scaled by percent (at least 1) while the player stands in a scaling area.
void SndAreaVolumeScale(int* volume, int* volume2, int percent);

// The 16-bit random generator of the request pitches (3,383 after every stream reset).
uint8_t SndRandByte();
void SndRandReset();
