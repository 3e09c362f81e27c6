// Effect services of parts not built yet (the screen filters of the room's look, the light manager's
// effect lights, the area effects and the water surfaces), with least bodies in pending.cpp.
#pragma once

#include <cstdint>

struct Vec4;

int FogFilterEnabled();   // the fog filter (filter 3) is enabled; 0
void FogFilterPass();     // the fog filter's own screen pass
int FreezeEnabled();      // the frozen frame (filter 4) is enabled; 0
void FreezePass();        // the frozen frame's screen pass

// Up to `capacity` lights of the light manager whose light mask has a bit of `mask` into out; the
// count. Least body: none.
uint32_t LightCollect(const void** out, uint32_t capacity, uint32_t mask);

// The screen filters' requests (the room's look): the glare filter's request of a flare source (kept
// when its id is not above the stored one), the colour filter's tint request (by priority), and the
// screen particle field (count 0 switches it off). Least bodies: nothing.
void FilterGlareSet(uint8_t id, uint8_t on, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha, uint8_t argument, float x,
                    float y, float spread, float final);
void FilterColorSet(int32_t mode, float r, float g, float b, uint8_t priority, int8_t flag);
void ParticleFieldStart(uint32_t count, uint8_t r, uint8_t g, uint8_t b, uint8_t targetAlpha, float fadeSpeed,
                        uint8_t startAlpha, const Vec4* velocity, const Vec4* spread, float extra, uint8_t alphaFloor);

// The player's position (the player's subsystem). Least body: the point a test set (null forgets it),
// else the world's player unit; 0 without either.
int PlPositionGet(Vec4* out);
void PlPositionSet(const Vec4* point);
